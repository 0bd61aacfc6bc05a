// Read-back: synchronous, to PNG, through pixel buffers, and converted to YUV 4:2:0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/picture/png_codec.h"
#include "engine/picture/rgba_to_yuv.h"
#include "engine/render/cpu_compositor.h"
#include "engine/render/draw_batcher.h"
#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"
#include "engine/render/render_texture.h"
#include "engine/render/yuv_readback.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {
namespace {

// Clears `rt` to `color` in its left half and to `right` in its right half.
void PaintHalves(RenderTexture& rt, Color left, Color right) {
    RenderTarget t = rt.target();
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, t.width / 2, t.height);
    glClearColor(left.r, left.g, left.b, left.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(t.width / 2, 0, t.width - t.width / 2, t.height);
    glClearColor(right.r, right.g, right.b, right.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// Collects the oldest frame, checks which path made it, and converts RGBA rows into planes
// as the recorder's encoder thread does.
std::optional<YuvFrame> CollectPlanes(YuvReadback& yuv, YuvFrameKind expected) {
    auto frame = yuv.Collect(CollectMode::Wait);
    if (!frame) return frame;
    EXPECT_EQ(frame->kind, expected);
    if (frame->kind == YuvFrameKind::RgbaRows) {
        EXPECT_TRUE(frame->y.empty());
        EXPECT_EQ(frame->rgba.size(), static_cast<std::size_t>(frame->width) * frame->height * 4);
    }
    ConvertToPlanes(*frame);
    EXPECT_EQ(frame->kind, YuvFrameKind::Planes);
    EXPECT_TRUE(frame->rgba.empty());
    return frame;
}

YuvFrameKind KindOf(YuvPath path) {
    return path == YuvPath::Cpu ? YuvFrameKind::RgbaRows : YuvFrameKind::Planes;
}

TEST_F(RenderTest, ReadPixelsGivesRowsTopFirstAndPngRoundTrips) {
    StartScreen(8, 8);
    auto rt = RenderTexture::Create(6, 4);
    RenderTarget t = rt->target();
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 2, 6, 2);  // the top half, in GL's bottom-up rows
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    Picture image = ReadPixels(t);
    EXPECT_EQ(PixelAt(image, 0, 0).r, 255);  // top row red
    EXPECT_EQ(PixelAt(image, 0, 3).b, 255);  // bottom row blue

    auto path = std::filesystem::path(PULSEREEL_BINARY_DIR) / "readback_test.png";
    SavePng(t, path.string());
    Picture back = ReadPngFile(path.string());
    EXPECT_EQ(back.pixels, image.pixels);
    std::filesystem::remove(path);
}

TEST(PngFile, BadFilesAreClearErrors) {
    auto path = std::filesystem::path(PULSEREEL_BINARY_DIR) / "not_a_png.png";
    { std::ofstream(path) << "hello"; }
    EXPECT_THROW(ReadPngFile(path.string()), std::runtime_error);
    EXPECT_THROW(ReadPngFile((path.string() + ".missing")), std::runtime_error);
    std::filesystem::remove(path);
}

TEST_F(RenderTest, PixelBuffersHandBackEveryFrameInOrderAndMatchASyncRead) {
    StartScreen(8, 8);
    auto rt = RenderTexture::Create(10, 6);
    PixelReadback readback(2);
    std::vector<Picture> expected;
    for (int i = 0; i < 5; ++i) {
        PaintHalves(*rt, Color(i / 4.0f, 0, 0, 1), Color(0, 1, i / 4.0f, 1));
        expected.push_back(ReadPixels(rt->target()));
        readback.Submit(rt->target(), i);  // more frames than slots: the oldest is held
    }
    std::vector<std::int64_t> tags;
    while (auto frame = readback.Collect(CollectMode::Wait)) {
        tags.push_back(frame->tag);
        EXPECT_EQ(frame->pixels.pixels, expected.at(static_cast<std::size_t>(frame->tag)).pixels)
            << frame->tag;
    }
    EXPECT_EQ(tags, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(readback.pending(), 0u);
}

TEST_F(RenderTest, YuvPlanesHoldTheStandardValuesOfKnownColours) {
    StartScreen(8, 8);
    struct Case {
        YuvMatrix matrix;
        Color color;
        int y, u, v;
    };
    // Limited-range values of the two standards.
    const Case cases[] = {
        {YuvMatrix::Bt601, Color(1, 0, 0, 1), 81, 90, 240},
        {YuvMatrix::Bt601, Color(0, 1, 0, 1), 145, 54, 34},
        {YuvMatrix::Bt601, Color(1, 1, 1, 1), 235, 128, 128},
        {YuvMatrix::Bt601, Color(0, 0, 0, 1), 16, 128, 128},
        {YuvMatrix::Bt709, Color(1, 0, 0, 1), 63, 102, 240},
        {YuvMatrix::Bt709, Color(0, 0, 1, 1), 32, 240, 118},
    };
    for (YuvPath path : {YuvPath::Gpu, YuvPath::Cpu})
        for (const Case& c : cases) {
            SCOPED_TRACE(path == YuvPath::Gpu ? "shader pass" : "CPU conversion");
            // An odd chroma width exercises the padding of the packed rows.
            auto rt = RenderTexture::Create(22, 10);
            PaintHalves(*rt, c.color, c.color);
            YuvReadback yuv(22, 10, c.matrix, 3, path);
            yuv.Submit(*rt, 7);
            auto frame = CollectPlanes(yuv, KindOf(path));
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->tag, 7);
            ASSERT_EQ(frame->y.size(), 220u);
            ASSERT_EQ(frame->u.size(), 55u);
            EXPECT_NEAR(frame->y[0], c.y, 1);
            EXPECT_NEAR(frame->y[219], c.y, 1);
            EXPECT_NEAR(frame->u[54], c.u, 1);
            EXPECT_NEAR(frame->v[0], c.v, 1);
        }
}

TEST_F(RenderTest, YuvChromaAveragesEachTwoByTwoBlockAndRowsComeTopFirst) {
    StartScreen(8, 8);
    auto rt = RenderTexture::Create(8, 4);
    RenderTarget t = rt->target();
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 2, 8, 2);  // top half white
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 1, 1);  // one red pixel at the bottom-left
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    for (YuvPath path : {YuvPath::Gpu, YuvPath::Cpu}) {
        SCOPED_TRACE(path == YuvPath::Gpu ? "shader pass" : "CPU conversion");
        YuvReadback yuv(8, 4, YuvMatrix::Bt601, 3, path);
        yuv.Submit(*rt, 0);
        auto frame = CollectPlanes(yuv, KindOf(path));
        ASSERT_TRUE(frame);
        EXPECT_NEAR(frame->y[0], 235, 1);         // top-left: white
        EXPECT_NEAR(frame->y[3 * 8 + 1], 16, 1);  // bottom row: black
        EXPECT_NEAR(frame->y[3 * 8 + 0], 81, 1);  // the red pixel
        // Its chroma block: one red pixel among three black ones.
        EXPECT_NEAR(frame->v[1 * 4 + 0], 128 + (240 - 128) / 4, 2);
        EXPECT_NEAR(frame->v[1 * 4 + 1], 128, 1);
    }
}

// The two paths agree on a picture with detail everywhere, an odd size included (the last
// chroma column and row average their edge pixels with themselves), and a frame of another
// size than its source is resampled by the shader whichever path was asked for.
TEST_F(RenderTest, YuvPathsAgreeOnADetailedPictureAndOddSizes) {
    StartScreen(8, 8);
    for (int size : {16, 15}) {
        auto rt = RenderTexture::Create(size, size);
        RenderTarget t = rt->target();
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glEnable(GL_SCISSOR_TEST);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                glScissor(x, y, 1, 1);
                glClearColor(x / 15.0f, y / 15.0f, ((x * 7 + y * 3) % 16) / 15.0f, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            }
        glDisable(GL_SCISSOR_TEST);
        YuvReadback gpu(size, size, YuvMatrix::Bt709, 3, YuvPath::Gpu),
            cpu(size, size, YuvMatrix::Bt709, 3, YuvPath::Cpu);
        gpu.Submit(*rt, 0);
        cpu.Submit(*rt, 0);
        auto a = CollectPlanes(gpu, YuvFrameKind::Planes);
        auto b = CollectPlanes(cpu, YuvFrameKind::RgbaRows);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->y.size(), b->y.size());
        ASSERT_EQ(a->u.size(), b->u.size());
        for (std::size_t i = 0; i < a->y.size(); ++i)
            ASSERT_NEAR(a->y[i], b->y[i], 1) << size << " luma " << i;
        for (std::size_t i = 0; i < a->u.size(); ++i) {
            ASSERT_NEAR(a->u[i], b->u[i], 1) << size << " U " << i;
            ASSERT_NEAR(a->v[i], b->v[i], 1) << size << " V " << i;
        }
    }
    auto rt = RenderTexture::Create(16, 16);
    PaintHalves(*rt, Color(1, 0, 0, 1), Color(1, 0, 0, 1));
    YuvReadback half(8, 8, YuvMatrix::Bt601, 3, YuvPath::Cpu);
    half.Submit(*rt, 3);
    // Another size than its source: the shader resamples it, and the frame says so.
    auto frame = CollectPlanes(half, YuvFrameKind::Planes);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->y.size(), 64u);
    EXPECT_NEAR(frame->y[63], 81, 1);
    EXPECT_NEAR(frame->v[15], 240, 1);
}

// On the CPU path a frame of the read-back's own size comes back as RGBA rows and any other
// as planes from the shader; each frame carries its own kind, whatever came before it.
TEST_F(RenderTest, YuvFramesSayWhichPathMadeThem) {
    StartScreen(8, 8);
    auto same = RenderTexture::Create(8, 8), larger = RenderTexture::Create(16, 16);
    PaintHalves(*same, Color(1, 0, 0, 1), Color(1, 0, 0, 1));
    PaintHalves(*larger, Color(1, 0, 0, 1), Color(1, 0, 0, 1));
    YuvReadback yuv(8, 8, YuvMatrix::Bt601, 2, YuvPath::Cpu);
    yuv.Submit(*same, 0);
    yuv.Submit(*larger, 1);
    yuv.Submit(*same, 2);  // more frames than slots: the oldest is held with its kind
    const YuvFrameKind expected[] = {YuvFrameKind::RgbaRows, YuvFrameKind::Planes,
                                     YuvFrameKind::RgbaRows};
    for (std::int64_t tag = 0; tag < 3; ++tag) {
        SCOPED_TRACE(tag);
        auto frame = CollectPlanes(yuv, expected[tag]);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->tag, tag);
        EXPECT_NEAR(frame->y[63], 81, 1);
        EXPECT_NEAR(frame->v[15], 240, 1);
    }
    EXPECT_EQ(yuv.pending(), 0u);
}

// Under the CPU compositor a frame it drew is taken from its own pixels: RGBA rows with no
// write-back to GL, the same planes as the shader pass makes from GL's copy afterwards.
TEST_F(RenderTest, YuvFramesComeFromTheCompositorsPixelsWithoutGl) {
    StartScreen(8, 8);
    CpuCompositor* compositor = render().device().compositor();
    if (!compositor) GTEST_SKIP() << "GL draws everything on this back end";
    auto rt = RenderTexture::Create(16, 16);
    auto picture = RampTexture(24, 16);
    const RenderTarget t = rt->target();
    DrawBatcher& batcher = render().device().batcher();
    batcher.Begin(t);
    compositor->Clear(t, Color(0.2f, 0.3f, 0.4f, 1));
    DrawState state;
    state.texture = picture->glTexture();
    state.matrix = Matrix4x4::Ortho(0, 16, 0, 16, -1, 1);
    Vertex quad[4];
    const float x[4] = {2, 2, 15, 15}, y[4] = {1, 14, 14, 1};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = x[i], quad[i].y = y[i];
        quad[i].u = i < 2 ? 0.f : 1.f, quad[i].v = (i == 1 || i == 2) ? 1.f : 0.f;
        quad[i].a = 0.8f;
    }
    batcher.AddQuad(state, quad);
    batcher.Finish();
    ASSERT_EQ(compositor->batchesToGl(), 0u);

    const std::uint64_t before = compositor->writeBacks();
    YuvReadback held(16, 16, YuvMatrix::Bt709), shader(16, 16, YuvMatrix::Bt709, 3, YuvPath::Gpu);
    held.Submit(*rt, 0);
    auto a = CollectPlanes(held, YuvFrameKind::Planes);
    EXPECT_EQ(compositor->writeBacks(), before) << "the frame went to GL";
    shader.Submit(*rt, 1);  // reads GL's copy, which is written back first
    EXPECT_EQ(compositor->writeBacks(), before + 1);
    auto b = CollectPlanes(shader, YuvFrameKind::Planes);
    ASSERT_TRUE(a && b);
    for (std::size_t i = 0; i < a->y.size(); ++i) ASSERT_NEAR(a->y[i], b->y[i], 1) << i;
    for (std::size_t i = 0; i < a->u.size(); ++i) {
        ASSERT_NEAR(a->u[i], b->u[i], 1) << i;
        ASSERT_NEAR(a->v[i], b->v[i], 1) << i;
    }
}

TEST_F(RenderTest, YuvReadbackRejectsASizeThatIsNotPositive) {
    StartScreen(8, 8);
    EXPECT_THROW(YuvReadback(0, 10), std::invalid_argument);
    EXPECT_THROW(YuvReadback(10, -2), std::invalid_argument);
}

}  // namespace
}  // namespace stage::testing
