#include "engine/render/yuv_readback.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/picture/rgba_to_yuv.h"
#include "engine/render/cpu_compositor.h"
#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader_program.h"
#include "engine/render/texture.h"

namespace stage {

namespace {

const char* kYuvVertex = R"(#version 300 es
void main() {
    // One triangle that covers the viewport.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Each output pixel packs four samples of one plane. Rows [0, H) hold luma; rows [H, H + CH)
// hold a chroma row: U in the first `u_chromaPacked` pixels, V in the next. Frame row r is
// written to framebuffer row r, so the read-back rows come out top first without a flip.
// Luma and chroma are two draws over their own rows, so that neither pays for the other's
// branch. A source of the frame's own size is read texel by texel for luma (no filtering);
// any other size is resampled bilinearly.
const char* kYuvLumaFragment = R"(#version 300 es
precision highp float;
uniform sampler2D u_source;
uniform vec2 u_size;
uniform vec3 u_y;
uniform float u_offset;
out vec4 fragColor;
void main() {
    int px = int(gl_FragCoord.x);
    int row = int(gl_FragCoord.y);
    vec4 o;
#ifdef SAME_SIZE
    int sourceRow = int(u_size.y) - 1 - row;
    for (int i = 0; i < 4; ++i)
        o[i] = dot(u_y, texelFetch(u_source, ivec2(px * 4 + i, sourceRow), 0).rgb) + u_offset;
#else
    float v = 1.0 - (float(row) + 0.5) / u_size.y;
    for (int i = 0; i < 4; ++i) {
        float x = float(px * 4 + i) + 0.5;
        o[i] = dot(u_y, texture(u_source, vec2(x / u_size.x, v)).rgb) + u_offset;
    }
#endif
    fragColor = o;
}
)";

const char* kYuvChromaFragment = R"(#version 300 es
precision highp float;
uniform sampler2D u_source;
uniform vec2 u_size;
uniform float u_chromaPacked;
uniform vec3 u_u;
uniform vec3 u_v;
uniform float u_offset;
out vec4 fragColor;
void main() {
    int px = int(gl_FragCoord.x);
    int c = int(gl_FragCoord.y) - int(u_size.y);
    bool isV = float(px) >= u_chromaPacked;
    int cx0 = (isV ? px - int(u_chromaPacked) : px) * 4;
    // Sampling between four source pixels with bilinear filtering averages them.
    float v = 1.0 - (float(2 * c) + 1.0) / u_size.y;
    vec3 k = isV ? u_v : u_u;
    vec4 o;
    for (int i = 0; i < 4; ++i) {
        float x = float(2 * (cx0 + i)) + 1.0;
        o[i] = dot(k, texture(u_source, vec2(x / u_size.x, v)).rgb) + u_offset;
    }
    fragColor = o;
}
)";

std::string SameSize(const char* source) {
    std::string s = source;
    std::size_t line = s.find('\n') + 1;  // after #version, which must stay first
    return s.substr(0, line) + "#define SAME_SIZE 1\n" + s.substr(line);
}

// On a software rasteriser the shader pass is CPU code spread over the rasteriser's threads
// (LP_NUM_THREADS, or one per core). Measured at 720×1280: with two threads it costs about
// twice the wall time and CPU time of the plain conversion; with fifteen it finishes in a
// third of the wall time. Below about six threads the plain loop is the better choice.
bool CpuConversionIsCheaper() {
    if (!GraphicsDevice::Current()->isSoftwareRasteriser()) return false;
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    if (const char* set = std::getenv("LP_NUM_THREADS")) threads = std::atoi(set);
    return threads <= 4;
}

}  // namespace

YuvReadback::YuvReadback(int width, int height, YuvMatrix matrix, int slots, YuvPath path)
    : width_(width),
      height_(height),
      matrix_(matrix),
      path_(path),
      readback_(slots, RowOrder::AsStored) {
    onCpu_ = path == YuvPath::Cpu || (path == YuvPath::Auto && CpuConversionIsCheaper());
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("YUV read-back: size " + std::to_string(width) + "×" +
                                    std::to_string(height) + " is not positive");
    int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    chromaPacked_ = (chromaWidth + 3) / 4;
    packedWidth_ = std::max((width + 3) / 4, 2 * chromaPacked_);
    packedHeight_ = height + chromaHeight;
    lumaResampled_ =
        std::make_unique<ShaderProgram>("YUV 4:2:0 luma", kYuvVertex, kYuvLumaFragment);
    lumaSameSize_ = std::make_unique<ShaderProgram>("YUV 4:2:0 luma", kYuvVertex,
                                                    SameSize(kYuvLumaFragment).c_str());
    chroma_ = std::make_unique<ShaderProgram>("YUV 4:2:0 chroma", kYuvVertex, kYuvChromaFragment);

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, packedWidth_, packedHeight_);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw GraphicsError("YUV read-back: the packing target is incomplete");
    glGenVertexArrays(1, &vao_);
    CheckGlError("YUV read-back set-up");
}

YuvReadback::~YuvReadback() {
    if (!GraphicsDevice::Current()) return;
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
    glDeleteVertexArrays(1, &vao_);
}

const std::uint8_t* YuvReadback::HeldPixels(Texture& source) const {
    CpuCompositor* compositor = GraphicsDevice::Current()->compositor();
    auto* target = dynamic_cast<RenderTexture*>(&source);
    if (!compositor || !target || target->width() != width_ || target->height() != height_)
        return nullptr;
    return compositor->HeldPixels(target->glTexture());
}

void YuvReadback::Submit(Texture& source, std::int64_t tag) {
    // The compositor's pixels are converted where they lie, in strips on its band threads:
    // copying the rows for the encoder thread to convert cost more than converting them.
    if (path_ != YuvPath::Gpu) {
        if (const std::uint8_t* pixels = HeldPixels(source)) {
            YuvFrame frame;
            frame.tag = tag;
            PrepareYuvPlanes(width_, height_, matrix_, frame);
            const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width_) * 4;
            const std::uint8_t* top = pixels + stride * (height_ - 1);  // bottom row first
            GraphicsDevice::Current()->compositor()->ForEachStrip(
                frame.chromaHeight(), [&](int first, int last) {
                    ConvertRgbaToYuv420Rows(top, -stride, first, last, frame);
                });
            inFlight_.push_back({YuvFrameKind::Planes, std::move(frame)});
            return;
        }
    }
    if (auto* target = dynamic_cast<RenderTexture*>(&source);
        onCpu_ && target && target->width() == width_ && target->height() == height_) {
        readback_.Submit(target->target(), tag);
        inFlight_.push_back({YuvFrameKind::RgbaRows, std::nullopt});
        return;
    }
    unsigned sourceName = source.glTexture();
    GraphicsDevice::Current()->UpdateGlCopy(sourceName);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sourceName);
    // Bilinear sampling is what averages the chroma; the source's own filter is restored.
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const YuvCoefficients k = LimitedRangeCoefficients(matrix_);
    auto asFloats = [](const double(&values)[3]) {
        return std::array<float, 3>{static_cast<float>(values[0]), static_cast<float>(values[1]),
                                    static_cast<float>(values[2])};
    };
    const std::array<float, 3> y = asFloats(k.y), u = asFloats(k.u), v = asFloats(k.v);
    glBindVertexArray(vao_);

    ShaderProgram& luma =
        source.width() == width_ && source.height() == height_ ? *lumaSameSize_ : *lumaResampled_;
    glUseProgram(luma.program());
    glUniform1i(luma.Location("u_source"), 0);
    glUniform2f(luma.Location("u_size"), static_cast<float>(width_), static_cast<float>(height_));
    glUniform3fv(luma.Location("u_y"), 1, y.data());
    glUniform1f(luma.Location("u_offset"), static_cast<float>(kLumaOffset / 255.0));
    glViewport(0, 0, packedWidth_, height_);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glUseProgram(chroma_->program());
    glUniform1i(chroma_->Location("u_source"), 0);
    glUniform2f(chroma_->Location("u_size"), static_cast<float>(width_),
                static_cast<float>(height_));
    glUniform1f(chroma_->Location("u_chromaPacked"), static_cast<float>(chromaPacked_));
    glUniform3fv(chroma_->Location("u_u"), 1, u.data());
    glUniform3fv(chroma_->Location("u_v"), 1, v.data());
    glUniform1f(chroma_->Location("u_offset"), static_cast<float>(kChromaOffset / 255.0));
    glViewport(0, height_, packedWidth_, packedHeight_ - height_);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glBindVertexArray(0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    CheckGlError("YUV conversion");
    readback_.Submit({framebuffer_, packedWidth_, packedHeight_}, tag);
    inFlight_.push_back({YuvFrameKind::Planes, std::nullopt});
}

std::size_t YuvReadback::pending() const {
    return inFlight_.size();
}

std::optional<YuvFrame> YuvReadback::Collect(CollectMode mode) {
    if (inFlight_.empty()) return std::nullopt;
    if (inFlight_.front().copied) {
        YuvFrame frame = std::move(*inFlight_.front().copied);
        inFlight_.pop_front();
        return frame;
    }
    auto packed = readback_.Collect(mode);
    if (!packed) return std::nullopt;
    const YuvFrameKind kind = inFlight_.front().kind;
    inFlight_.pop_front();
    return Unpack(std::move(*packed), kind);
}

YuvFrame YuvReadback::Unpack(ReadbackFrame packed, YuvFrameKind kind) const {
    YuvFrame frame;
    frame.kind = kind;
    frame.matrix = matrix_;
    if (kind == YuvFrameKind::RgbaRows) {  // as drawn, bottom row first
        frame.width = width_;
        frame.height = height_;
        frame.tag = packed.tag;
        frame.rgba = std::move(packed.pixels.pixels);
        return frame;
    }
    frame.width = width_;
    frame.height = height_;
    frame.tag = packed.tag;
    int cw = frame.chromaWidth(), ch = frame.chromaHeight();
    frame.y.resize(static_cast<std::size_t>(width_) * height_);
    frame.u.resize(static_cast<std::size_t>(cw) * ch);
    frame.v.resize(static_cast<std::size_t>(cw) * ch);
    std::size_t rowBytes = static_cast<std::size_t>(packedWidth_) * 4;
    const std::uint8_t* base = packed.pixels.pixels.data();
    for (int r = 0; r < height_; ++r)
        std::memcpy(frame.y.data() + static_cast<std::size_t>(r) * width_, base + rowBytes * r,
                    static_cast<std::size_t>(width_));
    for (int r = 0; r < ch; ++r) {
        const std::uint8_t* row = base + rowBytes * (height_ + r);
        std::memcpy(frame.u.data() + static_cast<std::size_t>(r) * cw, row,
                    static_cast<std::size_t>(cw));
        std::memcpy(frame.v.data() + static_cast<std::size_t>(r) * cw, row + chromaPacked_ * 4,
                    static_cast<std::size_t>(cw));
    }
    return frame;
}

}  // namespace stage
