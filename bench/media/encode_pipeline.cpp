// encode_pipeline --frames N --size WxH --out FILE.mp4 [--preset P] [--encoder-only]
//
// A whole-run timing of the export path: the headless GL device renders a moving scene (a
// detailed picture that pans and zooms as a slideshow photo does, with coloured squares
// moving over it) into a render texture, the camera input converts it to YUV on the GPU and reads
// it back asynchronously, the offline mixer plays a tone into the audio input, and the recorder
// encodes and writes the MP4 on its thread. It prints frames per second from the first
// frame to the finished file.
//
// --encoder-only first renders and reads back the same N frames into memory, then times
// libx264 alone on them (same preset, bit rate, GOP and threads; no sound, no file): the
// limit the pipeline is compared against. Run it with several --preset values to compare
// the presets' speed on this machine.
extern "C" {
#include <libavutil/opt.h>
}

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <thread>

#include "bench/support/photo_like_picture.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ffmpeg/ffmpeg_support.h"
#include "engine/media/mp4_recorder.h"
#include "engine/media/recorder_audio_input.h"
#include "engine/media/recorder_camera_input.h"
#include "engine/media/recording_clock.h"
#include "engine/picture/rgba_to_yuv.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture.h"
#include "engine/render/yuv_readback.h"
#include "tests/engine/media/moving_square.h"

namespace stage::testing {
STAGE_REGISTER(MovingSquare) {}

// A photo-sized picture that fills the view and slowly pans and zooms. Flat colour compresses
// to almost nothing, so without it the encoder would be measured on work a slideshow never
// gives it; grain and fine detail make every frame cost what a photo costs.
class PanningPicture final : public Drawable {
    STAGE_COMPONENT(PanningPicture, Drawable)

  public:
    std::shared_ptr<Texture> picture;

    DrawableSpace space() const override { return DrawableSpace::World; }
    void Draw(DrawContext& context) override {
        const float t = static_cast<float>(Time::unscaledTime());
        const float zoom = 1.0f + 0.15f * t / 10.0f, dx = 0.4f * std::sin(t * 0.3f),
                    dy = 0.3f * std::cos(t * 0.2f);
        const float w = 3.6f * zoom, h = 5.4f * zoom;  // covers a 9:16 view 10 units tall
        const float corners[4][2] = {{-w, -h}, {-w, h}, {w, h}, {w, -h}};
        Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            quad[i].x = dx + corners[i][0];
            quad[i].y = dy + corners[i][1];
            quad[i].u = i >= 2 ? 1.0f : 0.0f;
            quad[i].v = i == 1 || i == 2 ? 0.0f : 1.0f;
        }
        DrawState state;
        state.matrix = context.viewProjection;
        state.texture = picture->glTexture();
        context.batcher.AddQuad(state, quad);
    }
};
STAGE_REGISTER(PanningPicture) {}

// 1080x1620 of smooth shapes, edges and grain, as a photo capped at 1080 is.
std::shared_ptr<Texture> DetailedPicture() {
    const benchsupport::PhotoLikeOptions picture;
    const std::vector<std::uint8_t> pixels = benchsupport::PhotoLikePixels(picture);
    const int w = picture.width, h = picture.height;
    TextureOptions options;
    options.filter = FilterMode::Trilinear;
    options.mipmaps = MipmapMode::Build;
    return Texture::FromPixels(PixelView{w, h, pixels.data(), 0}, ColorSpace::Srgb, options,
                               "detailed picture");
}
}  // namespace stage::testing

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int frames = 300;
    std::string size = "720x1280";
    std::string out = "encode_pipeline.mp4";
    std::string preset;
    bool encoderOnly = false;
};

struct Scene {
    std::shared_ptr<stage::RenderTexture> target;
    stage::Camera* camera = nullptr;
    stage::AudioSource* source = nullptr;
    std::shared_ptr<stage::AudioClip> clip;
    std::shared_ptr<stage::Texture> picture;
};

Scene BuildScene(int width, int height, double seconds) {
    Scene scene;
    scene.target = stage::RenderTexture::Create(width, height, stage::DepthBuffer::Depth16);
    auto& cameraObject = stage::GameObject::Create("Camera");
    scene.camera = &cameraObject.AddComponent<stage::Camera>();
    scene.camera->SetTargetTexture(scene.target);
    scene.camera->backgroundColor = stage::Color{0.08f, 0.1f, 0.16f, 1};
    // Drawn first (drawables of one order draw in the order they were enabled), so the
    // squares move over it.
    scene.picture = stage::testing::DetailedPicture();
    stage::GameObject::Create("Picture").AddComponent<stage::testing::PanningPicture>().picture =
        scene.picture;
    for (int i = 0; i < 12; ++i) {
        auto* square = &stage::GameObject::Create("Square " + std::to_string(i))
                            .AddComponent<stage::testing::MovingSquare>();
        square->phase = static_cast<float>(i) * 0.7f;
        square->size = 0.8f + 0.25f * static_cast<float>(i % 5);
    }
    const int rate = 48000;
    const auto count = static_cast<std::size_t>(seconds * rate) + rate;
    std::vector<float> samples(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i * 2] = samples[i * 2 + 1] =
            0.4f * static_cast<float>(
                       std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate));
    }
    scene.clip = stage::AudioClip::Create("tone", std::move(samples), 2, rate);
    scene.source = &stage::GameObject::Create("Speaker").AddComponent<stage::AudioSource>();
    scene.source->clip = stage::Ref<stage::AudioClip>(scene.clip.get());
    scene.source->Play();
    return scene;
}

stage::RecorderSettings Settings(int width, int height, const std::string& preset,
                                 const std::string& out) {
    stage::RecorderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.videoBitRate = 5909760;
    settings.keyFrameInterval = 3;
    if (!preset.empty()) settings.preset = preset;
    settings.outputPath = out;
    return settings;
}

int RunPipeline(stage::Engine& engine, const Options& options, int width, int height) {
    Scene scene = BuildScene(width, height, options.frames / 30.0);
    engine.RunFrame();
    stage::Mp4Recorder recorder(Settings(width, height, options.preset, options.out));
    stage::RecordingClock clock;
    const auto start = Clock::now();
    auto cameraInput = std::make_unique<stage::RecorderCameraInput>(recorder, clock, *scene.camera);
    auto audioInput = std::make_unique<stage::RecorderAudioInput>(recorder, clock, *scene.source);
    for (int i = 0; i < options.frames; ++i) engine.RunFrame();
    audioInput->Dispose();
    cameraInput->Dispose();
    auto finished = recorder.FinishWriting();
    while (!finished.isDone()) {
        engine.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (finished.failed()) {
        std::fprintf(stderr, "encode_pipeline: %s\n", finished.error().c_str());
        return 1;
    }
    std::printf("pipeline %dx%d preset %s: %d frames in %.2f s = %.1f fps -> %s\n", width, height,
                recorder.settings().preset.c_str(), options.frames, seconds,
                options.frames / seconds, finished.result().c_str());
    return 0;
}

int RunEncoderOnly(stage::Engine& engine, const Options& options, int width, int height) {
    Scene scene = BuildScene(width, height, options.frames / 30.0);
    engine.RunFrame();
    // The same frames the pipeline would encode, read back once into memory.
    std::vector<stage::YuvFrame> frames;
    {
        stage::YuvReadback readback(width, height, stage::YuvMatrix::Bt709);
        for (int i = 0; i < options.frames; ++i) {
            engine.RunFrame();
            readback.Submit(*scene.target, i);
            while (auto frame = readback.Collect(stage::CollectMode::NoWait))
                frames.push_back(std::move(*frame));
        }
        while (readback.pending())
            frames.push_back(std::move(*readback.Collect(stage::CollectMode::Wait)));
        for (stage::YuvFrame& frame : frames) stage::ConvertToPlanes(frame);
    }
    const stage::RecorderSettings settings = Settings(width, height, options.preset, options.out);
    // As in the recorder: x264's settings and statistics are not part of the figures.
    av_log_set_level(AV_LOG_WARNING);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    const stage::ffmpeg::CodecContextPtr contextOwner(avcodec_alloc_context3(codec));
    AVCodecContext* context = contextOwner.get();
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, 30};
    context->framerate = AVRational{30, 1};
    context->bit_rate = settings.videoBitRate;
    context->gop_size = 90;
    context->thread_count = 0;
    av_opt_set(context->priv_data, "preset", settings.preset.c_str(), 0);
    av_opt_set(context->priv_data, "profile", "high", 0);
    av_opt_set(context->priv_data, "x264-params", "scenecut=0", 0);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        std::fprintf(stderr, "encode_pipeline: cannot open libx264\n");
        return 1;
    }
    const stage::ffmpeg::FramePtr frameOwner(av_frame_alloc());
    AVFrame* frame = frameOwner.get();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    const stage::ffmpeg::PacketPtr packetOwner(av_packet_alloc());
    AVPacket* packet = packetOwner.get();
    std::int64_t bytes = 0;
    auto drain = [&] {
        while (avcodec_receive_packet(context, packet) == 0) {
            bytes += packet->size;
            av_packet_unref(packet);
        }
    };
    const auto start = Clock::now();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        av_frame_make_writable(frame);
        const auto& f = frames[i];
        for (int row = 0; row < height; ++row)
            std::memcpy(frame->data[0] + row * frame->linesize[0], &f.y[row * width], width);
        for (int row = 0; row < f.chromaHeight(); ++row) {
            std::memcpy(frame->data[1] + row * frame->linesize[1], &f.u[row * f.chromaWidth()],
                        f.chromaWidth());
            std::memcpy(frame->data[2] + row * frame->linesize[2], &f.v[row * f.chromaWidth()],
                        f.chromaWidth());
        }
        frame->pts = static_cast<std::int64_t>(i);
        avcodec_send_frame(context, frame);
        drain();
    }
    avcodec_send_frame(context, nullptr);
    drain();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("libx264 alone %dx%d preset %s: %zu frames in %.2f s = %.1f fps, %.0f kbit/s\n",
                width, height, settings.preset.c_str(), frames.size(), seconds,
                frames.size() / seconds, bytes * 8.0 / (frames.size() / 30.0) / 1000);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Times the export path: GL scene, GPU YUV read-back, recorder, MP4");
    Options options;
    app.add_option("--frames", options.frames, "Frames to record")->check(CLI::PositiveNumber);
    app.add_option("--size", options.size, "WIDTHxHEIGHT, both even");
    app.add_option("--out", options.out, "The MP4 file to write");
    app.add_option("--preset", options.preset, "x264 preset (default: the recorder's)");
    app.add_flag("--encoder-only", options.encoderOnly, "Time libx264 alone on the same frames");
    CLI11_PARSE(app, argc, argv);
    int width = 0, height = 0;
    if (std::sscanf(options.size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 ||
        height <= 0 || width % 2 || height % 2) {
        std::fprintf(stderr, "encode_pipeline: --size must be WIDTHxHEIGHT with even sides\n");
        return 2;
    }
    stage::Log::SetLevel(stage::LogLevel::Warning);
    try {
        stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30.0));
        stage::AudioSystem audio(engine);
        engine.Service<stage::RenderSystem>().StartHeadless(64, 64);
        return options.encoderOnly ? RunEncoderOnly(engine, options, width, height)
                                   : RunPipeline(engine, options, width, height);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "encode_pipeline: %s\n", e.what());
        return 1;
    }
}
