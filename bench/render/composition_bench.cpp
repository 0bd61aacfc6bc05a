// One export frame at 720×1280: the typical composition (two full-frame photos with alpha, a
// tinted overlay, 300 small additive particles, a line of text) drawn by the projector camera
// into its render texture, converted to YUV 4:2:0 on the GPU and read back, waiting for the
// planes. Compared with libx264 (veryfast, the recorder's settings) encoding frames of that
// same composition, which is the budget: the renderer should not be what bounds an export.
//
// Mesa's llvmpipe rasterises on the CPU with one thread per core unless LP_NUM_THREADS says
// otherwise; run the binary once as it is and once with LP_NUM_THREADS=2 to see both, and
// compare the second with x264 on two threads. "processCpuMs" is the CPU time of all the
// process's threads per iteration: on a machine with two cores, the renderer's and the
// encoder's CPU time add up, so that is the figure that says whether export is encoder-bound.
//
// PULSEREEL_RENDERER=cpu|gl picks the back end (the CPU compositor is the default on a
// software rasteriser); the label names it, and "cpuQuads"/"glBatches"/"writeBacks" count per
// frame what the compositor drew, what it left to GL and how often its pixels went to GL.
extern "C" {
#include <libavutil/opt.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/support/photo_like_picture.h"
#include "engine/core/stage.h"
#include "engine/ffmpeg/ffmpeg_support.h"
#include "engine/fx/glow.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/particle_system_renderer.h"
#include "engine/picture/rgba_to_yuv.h"
#include "engine/render/camera.h"
#include "engine/render/cpu_compositor.h"
#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/yuv_readback.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace {

using namespace stage;

constexpr int kWidth = 720, kHeight = 1280;
constexpr float kFrame = 1.0f / 30.0f;

// CPU time of every thread of the process: llvmpipe's rasteriser threads and x264's
// threads included. Under load from other processes it moves less than wall time, and it is
// what a machine with few cores has to find for each frame.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Reports the process CPU time per iteration since `startMs` as the counter "processCpuMs".
void CountProcessCpu(benchmark::State& state, double startMs) {
    state.counters["processCpuMs"] =
        benchmark::Counter(ProcessCpuMs() - startMs, benchmark::Counter::kAvgIterations);
}

// A photo-like 1080×1620 picture with an alpha edge: smooth colour fields, rings and grain,
// so that the encoder is given what a photo gives it.
std::shared_ptr<Texture> Photo(std::uint32_t seed) {
    benchsupport::PhotoLikeOptions picture;
    picture.cell = 36;
    picture.seed = seed;
    picture.ringCentreY = 1.0f / 3;
    picture.ringSpacing = 50;
    picture.ringLift = 20;
    picture.fadeEdge = 60;  // soft edges, as framed photos have
    const std::vector<std::uint8_t> pixels = benchsupport::PhotoLikePixels(picture);
    const int w = picture.width, h = picture.height;
    TextureOptions options;
    options.filter = FilterMode::Trilinear;
    options.mipmaps = MipmapMode::Build;
    return Texture::FromPixels(PixelView{w, h, pixels.data(), 0}, ColorSpace::Srgb, options,
                               "photo");
}

RectTransform& FullFrame(GameObject& object) {
    RectTransform& rt = *object.rectTransform();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetSizeDelta({0, 0});
    return rt;
}

// The composition on the projector camera's layer, as a transition template builds it.
class Composition {
  public:
    explicit Composition(Engine& engine) {
        engine.Service<RenderSystem>().StartHeadless(64, 64);
        target_ = RenderTexture::Create(kWidth, kHeight, DepthBuffer::Depth16, "Projector target");
        auto& cameraObject = GameObject::Create("Projector camera");
        camera_ = &cameraObject.AddComponent<Camera>();
        camera_->SetTargetTexture(target_);
        camera_->orthographicSize = 6.4f;
        camera_->backgroundColor = Color(0, 0, 0, 1);

        auto& canvasObject = GameObject::Create("Composition", TransformKind::Rect);
        auto& canvas = canvasObject.AddComponent<Canvas>();
        canvas.renderMode = CanvasRenderMode::ScreenCamera;
        canvas.worldCamera = Ref<Camera>(camera_);
        canvas.scaleMode = CanvasScaleMode::ScaleWithScreenSize;
        canvas.referenceResolution = {1080, 1920};

        for (int i = 0; i < 2; ++i) {
            photos_[i] = Photo(7 + 31 * i);
            sprites_[i] = Sprite::FromTexture(photos_[i]);
            auto& object =
                GameObject::Create("Photo " + std::to_string(i), canvasObject, TransformKind::Rect);
            photoRects_[i] = &FullFrame(object);
            auto& image = object.AddComponent<Image>();
            image.SetSprite(sprites_[i]);
            image.aspectMode = ImageAspectMode::Cover;
            image.SetColor(
                Color(1, 1, 1, i == 0 ? 1.0f : 0.6f));  // the second fades in over the first
        }
        auto& overlay = GameObject::Create("Tint", canvasObject, TransformKind::Rect);
        FullFrame(overlay);
        overlay.AddComponent<Image>().SetColor(Color(1, 0.55f, 0.3f, 0.25f));

        auto& caption = GameObject::Create("Caption", canvasObject, TransformKind::Rect);
        RectTransform& captionRect = *caption.rectTransform();
        captionRect.SetAnchorMin({0, 0});
        captionRect.SetAnchorMax({1, 0});
        captionRect.SetAnchoredPosition({0, 260});
        captionRect.SetSizeDelta({-120, 160});
        auto& text = caption.AddComponent<Text>();
        text.SetText("Summer by the sea, 2026");
        text.fontSize = 72;
        text.alignment = TextAnchor::MiddleCenter;

        auto& sparkles = GameObject::Create("Sparkles").AddComponent<ParticleSystem>();
        sparkles.useAutoRandomSeed = false;
        sparkles.randomSeed = 5;
        sparkles.main.maxParticles = 300;
        sparkles.main.startLifetime = 1000.0f;  // the count stays at 300
        sparkles.main.startSpeed = MinMaxCurve::Between(0.1f, 0.6f);
        sparkles.main.startSize = MinMaxCurve::Between(0.1f, 0.35f);
        sparkles.main.startColor =
            MinMaxGradient::Between(Color(1, 0.9f, 0.6f, 0.8f), Color(1, 1, 1, 1));
        sparkles.emission.enabled = false;
        sparkles.shape.shapeType = ShapeType::Box;
        sparkles.shape.boxSize = {7.2f, 12.8f, 0};
        sparkles.Play(ChildSystems::Exclude);
        sparkles.Emit(300);
        auto& renderer = sparkles.gameObject().AddComponent<ParticleSystemRenderer>();
        glowMaterial_ = Material::WithShader("Mobile/Particles/Additive", "Sparkle");
        glowMaterial_->SetTexture("_MainTex", GlowTexture());
        renderer.sharedMaterial = glowMaterial_;
        renderer.SetSortingOrder(1);  // over the canvas
        engine_ = &engine;
    }

    // Moves the photos as a slideshow pans them, so that no two frames are alike.
    void Step() {
        ++frame_;
        const float t = static_cast<float>(frame_) * kFrame;
        photoRects_[0]->SetAnchoredPosition({40 * std::sin(t * 0.7f), 30 * std::cos(t * 0.5f)});
        photoRects_[1]->SetAnchoredPosition({-50 * std::sin(t * 0.4f), 20 * std::sin(t * 0.9f)});
        photoRects_[1]->SetLocalScale(
            Vector3(1.05f + 0.05f * std::sin(t), 1.05f + 0.05f * std::sin(t), 1));
        engine_->RunFrame();
    }
    RenderTexture& target() { return *target_; }

  private:
    Engine* engine_ = nullptr;
    std::shared_ptr<RenderTexture> target_;
    Camera* camera_ = nullptr;
    std::shared_ptr<Texture> photos_[2];
    std::shared_ptr<Sprite> sprites_[2];
    RectTransform* photoRects_[2] = {};
    std::shared_ptr<Material> glowMaterial_;
    int frame_ = 0;
};

// Render, convert to YUV on the GPU and wait for the planes: a frame's whole cost on the
// main thread when nothing overlaps.
void RenderFrameToYuv(benchmark::State& state) {
    Engine engine(std::make_unique<FixedClock>(kFrame), EngineOptions{1});
    Composition composition(engine);
    YuvReadback readback(kWidth, kHeight, YuvMatrix::Bt709);
    std::int64_t tag = 0;
    for (int i = 0; i < 3; ++i) {  // warm: shaders compiled, textures and the glyph atlas uploaded
        composition.Step();
        readback.Submit(composition.target(), tag++);
        readback.Collect(CollectMode::Wait);
    }
    CpuCompositor* compositor = engine.Service<RenderSystem>().device().compositor();
    const std::uint64_t quadsBefore = compositor ? compositor->quadsDrawn() : 0;
    const std::uint64_t toGlBefore = compositor ? compositor->batchesToGl() : 0;
    const std::uint64_t writeBacksBefore = compositor ? compositor->writeBacks() : 0;
    const double cpuStart = ProcessCpuMs();
    for (auto _ : state) {
        composition.Step();
        readback.Submit(composition.target(), tag++);
        auto frame = readback.Collect(CollectMode::Wait);
        ConvertToPlanes(*frame);  // the encoder thread's share on the CPU path, counted here
        benchmark::DoNotOptimize(frame->y.data());
    }
    CountProcessCpu(state, cpuStart);
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string(compositor ? "cpu" : "gl") +
                   ", LP_NUM_THREADS=" + (threads ? threads : "default"));
    if (compositor) {
        const auto frames = static_cast<double>(state.iterations() ? state.iterations() : 1);
        state.counters["cpuQuads"] =
            static_cast<double>(compositor->quadsDrawn() - quadsBefore) / frames;
        state.counters["glBatches"] =
            static_cast<double>(compositor->batchesToGl() - toGlBefore) / frames;
        state.counters["writeBacks"] =
            static_cast<double>(compositor->writeBacks() - writeBacksBefore) / frames;
    }
    state.counters["drawCalls"] =
        static_cast<double>(engine.Service<RenderSystem>().lastFrameDrawCalls());
}
BENCHMARK(RenderFrameToYuv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// An export's steady state: each frame is submitted and whatever the GPU has finished is
// collected without waiting, as the recorder does, so the conversion and read-back of one
// frame overlap the drawing of the next. Submit() blocks only when every slot is in flight.
void RenderFrameToYuvPipelined(benchmark::State& state) {
    Engine engine(std::make_unique<FixedClock>(kFrame), EngineOptions{1});
    Composition composition(engine);
    YuvReadback readback(kWidth, kHeight, YuvMatrix::Bt709);
    std::int64_t tag = 0;
    for (int i = 0; i < 3; ++i) {
        composition.Step();
        readback.Submit(composition.target(), tag++);
        readback.Collect(CollectMode::Wait);
    }
    std::int64_t collected = 0;
    const double cpuStart = ProcessCpuMs();
    for (auto _ : state) {
        composition.Step();
        readback.Submit(composition.target(), tag++);
        while (auto frame = readback.Collect(CollectMode::NoWait)) {
            ConvertToPlanes(*frame);
            benchmark::DoNotOptimize(frame->y.data());
            ++collected;
        }
    }
    CountProcessCpu(state, cpuStart);
    while (readback.pending()) readback.Collect(CollectMode::Wait);
    state.counters["collectedPerFrame"] =
        state.iterations()
            ? static_cast<double>(collected) / static_cast<double>(state.iterations())
            : 0;
}
BENCHMARK(RenderFrameToYuvPipelined)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The two halves of that frame apart: drawing alone (waiting for the GPU) ...
void RenderFrameOnly(benchmark::State& state) {
    Engine engine(std::make_unique<FixedClock>(kFrame), EngineOptions{1});
    Composition composition(engine);
    for (int i = 0; i < 3; ++i) composition.Step();
    const double cpuStart = ProcessCpuMs();
    for (auto _ : state) {
        composition.Step();
        glFinish();
    }
    CountProcessCpu(state, cpuStart);
    const bool onCpu = engine.Service<RenderSystem>().device().compositor() != nullptr;
    state.SetLabel(onCpu ? "cpu" : "gl");
}
BENCHMARK(RenderFrameOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ... and the YUV conversion and read-back of a finished frame (the CPU path's conversion
// included, which the recorder runs on its encoder thread), on the path YuvReadback
// chooses (0) and on each path (1: the shader pass, 2: the CPU conversion), which shows
// where the choice should fall for a rasteriser's thread count.
void YuvReadbackOnly(benchmark::State& state) {
    Engine engine(std::make_unique<FixedClock>(kFrame), EngineOptions{1});
    Composition composition(engine);
    composition.Step();
    const YuvPath paths[] = {YuvPath::Auto, YuvPath::Gpu, YuvPath::Cpu};
    YuvReadback readback(kWidth, kHeight, YuvMatrix::Bt709, 3, paths[state.range(0)]);
    std::int64_t tag = 0;
    const double cpuStart = ProcessCpuMs();
    for (auto _ : state) {
        readback.Submit(composition.target(), tag++);
        auto frame = readback.Collect(CollectMode::Wait);
        ConvertToPlanes(*frame);
        benchmark::DoNotOptimize(frame->y.data());
    }
    CountProcessCpu(state, cpuStart);
}
BENCHMARK(YuvReadbackOnly)
    ->ArgName("path")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// The CPU path's RGBA to YUV 4:2:0 conversion alone, on a photo-like frame with its rows
// bottom first as the read-back hands them over. Argument 0 converts into planes that are
// kept from one frame to the next; 1 is what the recorder's encoder thread does with each
// RgbaRows frame (ConvertToPlanes: the planes are allocated, the rows freed), with the copy
// that refills the rows outside the timing. The label names the vector target that ran.
void ConvertRgbaToYuv420Frame(benchmark::State& state) {
    benchsupport::PhotoLikeOptions picture;
    picture.width = kWidth;
    picture.height = kHeight;
    const std::vector<std::uint8_t> topFirst = benchsupport::PhotoLikePixels(picture);
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(kWidth) * 4;
    std::vector<std::uint8_t> rows(topFirst.size());
    for (int r = 0; r < kHeight; ++r)
        std::copy_n(topFirst.begin() + stride * r, stride, rows.end() - stride * (r + 1));
    YuvFrame kept = BlankYuvFrame(kWidth, kHeight);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            ConvertRgbaToYuv420(rows.data() + stride * (kHeight - 1), -stride, kWidth, kHeight,
                                YuvMatrix::Bt709, kept);
            benchmark::DoNotOptimize(kept.y.data());
        } else {
            state.PauseTiming();
            YuvFrame frame;
            frame.width = kWidth;
            frame.height = kHeight;
            frame.kind = YuvFrameKind::RgbaRows;
            frame.rgba = rows;
            state.ResumeTiming();
            ConvertToPlanes(frame);
            benchmark::DoNotOptimize(frame.y.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(RgbaToYuvTargetName());
}
BENCHMARK(ConvertRgbaToYuv420Frame)
    ->ArgName("fresh")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
// libx264 veryfast on frames of the same composition, with the recorder's settings (High
// profile, its bit rate, a 3-second key frame interval). The argument is x264's thread
// count: 0 lets it take every core, as the recorder does; 2 is what a two-core machine
// (CI) gives it, the fair budget beside LP_NUM_THREADS=2. Each iteration encodes one frame;
// the time per iteration is the encoder's throughput per frame.
void EncodeFrameX264Veryfast(benchmark::State& state) {
    std::vector<YuvFrame> frames;
    {
        Engine engine(std::make_unique<FixedClock>(kFrame), EngineOptions{1});
        Composition composition(engine);
        YuvReadback readback(kWidth, kHeight, YuvMatrix::Bt709);
        for (int i = 0; i < 90; ++i) {
            composition.Step();
            readback.Submit(composition.target(), i);
            while (auto frame = readback.Collect(CollectMode::NoWait))
                frames.push_back(std::move(*frame));
        }
        while (readback.pending())
            frames.push_back(std::move(*readback.Collect(CollectMode::Wait)));
        for (YuvFrame& frame : frames) ConvertToPlanes(frame);
    }
    av_log_set_level(AV_LOG_WARNING);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        state.SkipWithError("libx264 is not available");
        return;
    }
    const ffmpeg::CodecContextPtr contextOwner(avcodec_alloc_context3(codec));
    AVCodecContext* context = contextOwner.get();
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, 30};
    context->framerate = AVRational{30, 1};
    context->bit_rate = 5909760;
    context->gop_size = 90;
    context->thread_count = static_cast<int>(state.range(0));
    av_opt_set(context->priv_data, "preset", "veryfast", 0);
    av_opt_set(context->priv_data, "profile", "high", 0);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        state.SkipWithError("cannot open libx264");
        return;
    }
    const ffmpeg::FramePtr pictureOwner(av_frame_alloc());
    AVFrame* picture = pictureOwner.get();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = kWidth;
    picture->height = kHeight;
    av_frame_get_buffer(picture, 0);
    const ffmpeg::PacketPtr packetOwner(av_packet_alloc());
    AVPacket* packet = packetOwner.get();
    std::int64_t pts = 0, bytes = 0;
    auto drain = [&] {
        while (avcodec_receive_packet(context, packet) == 0) {
            bytes += packet->size;
            av_packet_unref(packet);
        }
    };
    const double cpuStart = ProcessCpuMs();
    for (auto _ : state) {
        const YuvFrame& f = frames[static_cast<std::size_t>(pts) % frames.size()];
        av_frame_make_writable(picture);
        for (int row = 0; row < kHeight; ++row)
            std::memcpy(picture->data[0] + row * picture->linesize[0],
                        &f.y[static_cast<std::size_t>(row) * kWidth], kWidth);
        for (int row = 0; row < f.chromaHeight(); ++row) {
            const std::size_t at = static_cast<std::size_t>(row) * f.chromaWidth();
            std::memcpy(picture->data[1] + row * picture->linesize[1], &f.u[at], f.chromaWidth());
            std::memcpy(picture->data[2] + row * picture->linesize[2], &f.v[at], f.chromaWidth());
        }
        picture->pts = pts++;
        avcodec_send_frame(context, picture);
        drain();
    }
    CountProcessCpu(state, cpuStart);
    avcodec_send_frame(context, nullptr);
    drain();
    state.counters["kbit/s"] = pts ? bytes * 8.0 / (static_cast<double>(pts) / 30.0) / 1000 : 0;
}
BENCHMARK(EncodeFrameX264Veryfast)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
