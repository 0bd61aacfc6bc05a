/*
 * Copies rendered pixels from GL framebuffers into CPU memory, either blocking in one call or
 * through a ring of pixel buffers that are polled later. In the ring, Submit queues a copy into
 * the next slot and sets a fence. Finish turns the oldest slot into a frame on the ready queue,
 * and Collect takes frames from that queue, so they come out in submission order. The YUV reader
 * sits on top of such a ring: it either draws the planes packed into an RGBA8 texture and submits
 * that, or submits the raw render texture and leaves the conversion to Unpack. Everything that
 * issues GL calls needs a current GraphicsDevice.
 */
#include "engine/render/readback.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "engine/picture/png_codec.h"
#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader_program.h"
#include "engine/render/texture.h"
#include "engine/render/yuv_convert.h"

namespace stage {

namespace {

// Swaps row y with row height - 1 - y through a one-row buffer, so no second image is needed. With
// an odd height the middle row stays put: height 5 swaps 0 with 4 and 1 with 3. Assumes tightly
// packed RGBA8, four bytes a pixel.
void FlipRows(Picture& image) {
    std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> line(row);
    for (int y = 0; y < image.height / 2; ++y) {
        std::uint8_t* a = image.pixels.data() + row * y;
        std::uint8_t* b = image.pixels.data() + row * (image.height - 1 - y);
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
}

// Turns a missing device into a GraphicsError before any GL call is made; `what` becomes the start
// of the message.
void RequireDevice(const char* what) {
    if (!GraphicsDevice::Current()) throw GraphicsError(std::string(what) + ": no GL device");
}

}  // namespace

// Reads straight into client memory, so glReadPixels cannot return before the GPU has drawn the
// target. The target's framebuffer stays bound afterwards.
Picture ReadPixels(const RenderTarget& target) {
    RequireDevice("reading pixels");
    if (!target.valid()) throw GraphicsError("reading pixels: the target has no size");
    Picture image{
        target.width, target.height,
        std::vector<std::uint8_t>(static_cast<std::size_t>(target.width) * target.height * 4)};
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // Rows without padding, which the buffer size and the row arithmetic in FlipRows rely on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    CheckGlError("reading pixels");
    // GL returns the bottom row first, while a Picture starts with the top row.
    FlipRows(image);
    return image;
}

void SavePng(const RenderTarget& target, const std::string& path) {
    WritePngFile(ReadPixels(target), path);
}

// --- PixelReadback

PixelReadback::PixelReadback(int slots, RowOrder order)
    : order_(order), slots_(static_cast<std::size_t>(std::max(1, slots))) {
    // The slot count is raised to at least 1, since Submit takes its index modulo the ring size.
    // Only buffer names are made here; a capacity of 0 makes the first Submit allocate the
    // storage.
    RequireDevice("pixel read-back");
    for (Slot& slot : slots_) glGenBuffers(1, &slot.buffer);
}

// Without a current device no GL call is made. A fence is non-null only between Submit and the
// Finish that consumes it, so idle slots have only a buffer to delete.
PixelReadback::~PixelReadback() {
    if (!GraphicsDevice::Current()) return;
    for (Slot& slot : slots_) {
        if (slot.fence) glDeleteSync(static_cast<GLsync>(slot.fence));
        glDeleteBuffers(1, &slot.buffer);
    }
}

// Slots are used round robin and freed oldest first, so with a full ring the slot at `next_` is
// also the oldest one in flight. With three slots, submits use 0, 1 and 2; the fourth waits for
// slot 0, moves its frame to `ready_` and then reuses it.
void PixelReadback::Submit(const RenderTarget& target, std::int64_t tag) {
    if (!target.valid()) throw GraphicsError("pixel read-back: the target has no size");
    if (inFlight_.size() == slots_.size())
        Finish(slots_[static_cast<std::size_t>(inFlight_.front())], true);
    int index = static_cast<int>(next_);
    next_ = (next_ + 1) % slots_.size();
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    std::size_t bytes = static_cast<std::size_t>(target.width) * target.height * 4;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    // Storage only grows: a smaller frame reuses the larger buffer, so Finish must map the frame's
    // own byte count and not the capacity.
    if (bytes > slot.capacity) {
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
        slot.capacity = bytes;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, the last argument is an offset into that buffer and not an
    // address. Null therefore means its start, and the copy is queued without waiting for the GPU.
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Left bound, it would make the next glReadPixels into client memory, as in ReadPixels, treat
    // its pointer as a buffer offset.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The fence follows the read in the command stream, so once it signals the buffer holds the
    // whole frame. The flush sends both to the GPU now, so that a later poll can find the work
    // done.
    slot.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    slot.width = target.width;
    slot.height = target.height;
    slot.tag = tag;
    CheckGlError("pixel read-back");
    inFlight_.push_back(index);
}

// Moves one slot's pixels to `ready_`, or returns false if the GPU has not finished and `wait` is
// off. The slot must be the front of `inFlight_`, because the front is what gets popped at the
// end; both callers pass that one.
bool PixelReadback::Finish(Slot& slot, bool wait) {
    auto fence = static_cast<GLsync>(slot.fence);
    // A timeout of 0 only polls the fence; GL_TIMEOUT_IGNORED blocks until it signals.
    GLenum status =
        glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? GL_TIMEOUT_IGNORED : 0);
    // Nothing has been changed yet, so the slot stays in flight and a later call can try again.
    if (status == GL_TIMEOUT_EXPIRED) return false;
    if (status == GL_WAIT_FAILED)
        throw GraphicsError("pixel read-back: waiting for the GPU failed");
    glDeleteSync(fence);
    slot.fence = nullptr;
    ReadbackFrame frame;
    frame.tag = slot.tag;
    frame.pixels.width = slot.width;
    frame.pixels.height = slot.height;
    std::size_t bytes = static_cast<std::size_t>(slot.width) * slot.height * 4;
    frame.pixels.pixels.resize(bytes);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    void* mapped =
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    if (!mapped) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        throw GraphicsError("pixel read-back: cannot map the pixel buffer");
    }
    // Copied out so that the buffer can be unmapped and the slot reused while the caller keeps the
    // frame.
    std::memcpy(frame.pixels.pixels.data(), mapped, bytes);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // YuvReadback asks for AsStored and skips this, as its packing pass already writes the top row
    // first.
    if (order_ == RowOrder::TopFirst) FlipRows(frame.pixels);
    inFlight_.pop_front();
    ready_.push_back(std::move(frame));
    return true;
}

// Frames in `ready_` were finished earlier than anything still in flight, so they go first and the
// GPU is not asked at all. Otherwise only the oldest slot is tried, which keeps the order even if
// later ones are done. An empty result means nothing is pending or, with NoWait, that the oldest
// is unfinished.
std::optional<ReadbackFrame> PixelReadback::Collect(CollectMode mode) {
    if (ready_.empty() && !inFlight_.empty())
        Finish(slots_[static_cast<std::size_t>(inFlight_.front())], mode == CollectMode::Wait);
    if (ready_.empty()) return std::nullopt;
    ReadbackFrame frame = std::move(ready_.front());
    ready_.pop_front();
    return frame;
}

// --- YuvReadback

namespace {

// Vertex ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), a triangle that contains
// the whole clip square. No vertex attributes are read, so the vertex array object bound for the
// draw stays empty.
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
out vec4 fragColor;
void main() {
    int px = int(gl_FragCoord.x);
    int row = int(gl_FragCoord.y);
    vec4 o;
#ifdef SAME_SIZE
    int sourceRow = int(u_size.y) - 1 - row;
    for (int i = 0; i < 4; ++i)
        o[i] = dot(u_y, texelFetch(u_source, ivec2(px * 4 + i, sourceRow), 0).rgb) + 16.0 / 255.0;
#else
    float v = 1.0 - (float(row) + 0.5) / u_size.y;
    for (int i = 0; i < 4; ++i) {
        float x = float(px * 4 + i) + 0.5;
        o[i] = dot(u_y, texture(u_source, vec2(x / u_size.x, v)).rgb) + 16.0 / 255.0;
    }
#endif
    fragColor = o;
}
)";

// Writes four neighbouring chroma samples per pixel, U on the left and V from `u_chromaPacked` on.
// For a frame 720 wide that limit is 90, so pixel 95 is V with cx0 = (95 - 90) * 4 = 20, and its
// first sample is taken at x = 41, the edge between source columns 40 and 41. The subtraction of
// `u_size.y` is needed because gl_FragCoord counts from the framebuffer's origin, not the
// viewport's.
const char* kYuvChromaFragment = R"(#version 300 es
precision highp float;
uniform sampler2D u_source;
uniform vec2 u_size;
uniform float u_chromaPacked;
uniform vec3 u_u;
uniform vec3 u_v;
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
        o[i] = dot(k, texture(u_source, vec2(x / u_size.x, v)).rgb) + 128.0 / 255.0;
    }
    fragColor = o;
}
)";

// Builds the luma variant that uses texelFetch, by inserting the define that its #ifdef tests as
// the second line.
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
    // The environment variable overrides the core count. Text that is not a number parses as 0,
    // and an unknown core count is also reported as 0; both select the plain loop.
    if (const char* set = std::getenv("LP_NUM_THREADS")) threads = std::atoi(set);
    return threads <= 4;
}

}  // namespace

YuvReadback::YuvReadback(int width, int height, YuvMatrix matrix, int slots, YuvPath path)
    : width_(width), height_(height), matrix_(matrix), readback_(slots, RowOrder::AsStored) {
    // The Auto check dereferences the current device; `readback_`, constructed before this body
    // runs, has already thrown if there is none.
    onCpu_ = path == YuvPath::Cpu || (path == YuvPath::Auto && CpuConversionIsCheaper());
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("YUV read-back: size " + std::to_string(width) + "×" +
                                    std::to_string(height) + " is not positive");
    // Sizes round up, so odd frames keep their last column and row. For 720×1280, chroma is
    // 360×640, a chroma row takes 90 packed pixels, and the target is 180×1920, or 1.5 bytes per
    // frame pixel. The max matters for narrow frames: width 2 needs one packed pixel for luma but
    // two for U and V side by side.
    int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    chromaPacked_ = (chromaWidth + 3) / 4;
    packedWidth_ = std::max((width + 3) / 4, 2 * chromaPacked_);
    packedHeight_ = height + chromaHeight;
    // Both luma variants are built up front, because the source's size is known only at Submit and
    // may differ from call to call.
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

// Deletes only the packing objects; the shader programs and the ring are members that clean up
// after themselves.
YuvReadback::~YuvReadback() {
    if (!GraphicsDevice::Current()) return;
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
    glDeleteVertexArrays(1, &vao_);
}

void YuvReadback::Submit(Texture& source, std::int64_t tag) {
    // The raw RGBA can be used only from a render texture of exactly the frame's size, since the
    // plain loop does not scale. Other sources fall through to the shader even when `onCpu_` is
    // set, so frames of both kinds may be in flight together.
    if (auto* target = dynamic_cast<RenderTexture*>(&source);
        onCpu_ && target && target->width() == width_ && target->height() == height_) {
        readback_.Submit(target->target(), tag);  // converted in Unpack
        return;
    }
    unsigned sourceName = source.glTexture();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // All four channels carry samples, so leftover state would corrupt the planes: blending would
    // treat every fourth sample as alpha, a scissor would cut rows, and a colour mask would drop
    // samples.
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
    // Limited range: luma spans 219 steps above 16 and chroma 224 steps around 128. White gives
    // 219 + 16 = 235, and pure blue gives U = 0.5 * 224 + 128 = 240. The offsets are added in the
    // shaders.
    const float s = 219.0f / 255.0f, c = 224.0f / 255.0f;
    const bool bt601 = matrix_ == YuvMatrix::Bt601;
    const float y601[3] = {0.299f * s, 0.587f * s, 0.114f * s},
                y709[3] = {0.2126f * s, 0.7152f * s, 0.0722f * s};
    const float u601[3] = {-0.168736f * c, -0.331264f * c, 0.5f * c},
                u709[3] = {-0.114572f * c, -0.385428f * c, 0.5f * c};
    const float v601[3] = {0.5f * c, -0.418688f * c, -0.081312f * c},
                v709[3] = {0.5f * c, -0.454153f * c, -0.045847f * c};
    glBindVertexArray(vao_);

    ShaderProgram& luma =
        source.width() == width_ && source.height() == height_ ? *lumaSameSize_ : *lumaResampled_;
    glUseProgram(luma.program());
    glUniform1i(luma.Location("u_source"), 0);
    glUniform2f(luma.Location("u_size"), static_cast<float>(width_), static_cast<float>(height_));
    glUniform3fv(luma.Location("u_y"), 1, bt601 ? y601 : y709);
    glViewport(0, 0, packedWidth_, height_);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glUseProgram(chroma_->program());
    glUniform1i(chroma_->Location("u_source"), 0);
    glUniform2f(chroma_->Location("u_size"), static_cast<float>(width_),
                static_cast<float>(height_));
    glUniform1f(chroma_->Location("u_chromaPacked"), static_cast<float>(chromaPacked_));
    glUniform3fv(chroma_->Location("u_u"), 1, bt601 ? u601 : u709);
    glUniform3fv(chroma_->Location("u_v"), 1, bt601 ? v601 : v709);
    // Moves the same triangle onto the chroma rows above the luma rows in framebuffer coordinates,
    // leaving the luma just drawn untouched.
    glViewport(0, height_, packedWidth_, packedHeight_ - height_);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glBindVertexArray(0);
    // The source is still bound to unit 0 here, so its own filters go back to the right texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    CheckGlError("YUV conversion");
    readback_.Submit({framebuffer_, packedWidth_, packedHeight_}, tag);
}

std::size_t YuvReadback::pending() const {
    return readback_.pending();
}

// Unpacking, including the whole conversion on the CPU path, runs inside this call on the caller's
// thread.
std::optional<YuvFrame> YuvReadback::Collect(CollectMode mode) {
    auto packed = readback_.Collect(mode);
    if (!packed) return std::nullopt;
    return Unpack(*packed);
}

YuvFrame YuvReadback::Unpack(const ReadbackFrame& packed) const {
    YuvFrame frame;
    // The height tells the two kinds apart: a packed frame has at least one chroma row below its
    // luma, so it is always taller than `height_`. For 720×1280 it is 1920 against 1280. The rows
    // arrive here in GL's order, framebuffer row 0 first.
    if (packed.pixels.height == height_) {  // RGBA as it was drawn: the CPU path
        ConvertRgbaToYuv420(packed.pixels.pixels.data(), width_, height_, matrix_, frame);
        frame.tag = packed.tag;
        return frame;
    }
    frame.width = width_;
    frame.height = height_;
    frame.tag = packed.tag;
    int cw = frame.chromaWidth(), ch = frame.chromaHeight();
    frame.y.resize(static_cast<std::size_t>(width_) * height_);
    frame.u.resize(static_cast<std::size_t>(cw) * ch);
    frame.v.resize(static_cast<std::size_t>(cw) * ch);
    // A packed row can be longer than a plane row, so planes are copied row by row. Width 6 packs
    // into 8 bytes, of which luma uses 6.
    std::size_t rowBytes = static_cast<std::size_t>(packedWidth_) * 4;
    const std::uint8_t* base = packed.pixels.pixels.data();
    for (int r = 0; r < height_; ++r)
        std::memcpy(frame.y.data() + static_cast<std::size_t>(r) * width_, base + rowBytes * r,
                    static_cast<std::size_t>(width_));
    for (int r = 0; r < ch; ++r) {
        const std::uint8_t* row = base + rowBytes * (height_ + r);
        std::memcpy(frame.u.data() + static_cast<std::size_t>(r) * cw, row,
                    static_cast<std::size_t>(cw));
        // V starts on a whole packed pixel, not right after U: at width 6, U fills bytes 0 to 2
        // and V bytes 4 to 6.
        std::memcpy(frame.v.data() + static_cast<std::size_t>(r) * cw, row + chromaPacked_ * 4,
                    static_cast<std::size_t>(cw));
    }
    return frame;
}

}  // namespace stage
