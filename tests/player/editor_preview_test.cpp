// The player's development preview of the editor: photos given on the command line play in the
// editor scene, headless, and the screenshot shows the editor around a moving preview. Wrong
// uses of the options are refused with a message.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/picture/png_codec.h"
#include "tests/support/player_run.h"

namespace {

namespace fs = std::filesystem;

using pulsereeltest::PlayerRun;

// A photo of one colour with a lighter square in the middle, `width`×`height` pixels.
void WritePhoto(const fs::path& path, int width, int height, std::uint8_t r, std::uint8_t g,
                std::uint8_t b) {
    stage::Picture image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool middle =
                std::abs(x - width / 2) < width / 6 && std::abs(y - height / 2) < height / 6;
            p[0] = middle ? 255 : r, p[1] = middle ? 255 : g, p[2] = middle ? 255 : b, p[3] = 255;
        }
    stage::WritePngFile(image, path.string());
}

// How many pixels of the row `y` between `left` and `right` are close to the colour.
int Near(const stage::Picture& image, int y, int left, int right, int r, int g, int b) {
    int count = 0;
    for (int x = left; x < right; ++x) {
        const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
        count += std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
    }
    return count;
}

class EditorPreviewTest : public ::testing::Test {
  protected:
    EditorPreviewTest() {
        scratch = fs::temp_directory_path() / ("editor-preview-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        WritePhoto(scratch / "red.png", 120, 160, 200, 40, 40);
        WritePhoto(scratch / "blue.png", 160, 120, 40, 60, 210);
    }
    ~EditorPreviewTest() override { fs::remove_all(scratch); }
    PlayerRun Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(),
                         {"--content", std::string(PULSEREEL_SOURCE_DIR) + "/content"});
        return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, std::move(arguments), scratch);
    }
    std::string Photos() const {
        return (scratch / "red.png").string() + "," + (scratch / "blue.png").string();
    }

    fs::path scratch;
};

TEST_F(EditorPreviewTest, PhotosFromTheCommandLinePlayInTheEditor) {
    const std::string shot = (scratch / "editor.png").string();
    // 4 s for two photos: the second photo comes in at 2 s (frame 60); frame 75 is inside
    // its transition.
    PlayerRun run =
        Run({"--scene", "MainMenu", "--photos", Photos(), "--length", "4", "--transition",
             "zoom_punch", "--headless", "--frames", "75", "--screenshot", shot});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Enabling Canvas : P"), std::string::npos) << run.err;
    stage::Picture image = stage::ReadPngFile(shot);
    ASSERT_EQ(image.width, 540);
    // The preview sits in the middle with the second photo's blue, and the editor's dark
    // background frames it.
    int blue = 0;
    for (int y = 100; y < 300; y += 4) blue += Near(image, y, 120, 420, 40, 60, 210);
    EXPECT_GT(blue, 200) << "the new slide is on screen";
    EXPECT_EQ(Near(image, 200, 0, 40, 0x12, 0x12, 0x18), 40) << "the editor's background";
    // The bottom menu has come in: its selected (particles) button's accent pill.
    EXPECT_GT(Near(image, 960 - 70, 0, 540, 0xFF, 0x4D, 0x6D), 30);
}

// The pixels of the preview (the middle of the screenshot) that differ between two shots.
int PreviewDifference(const stage::Picture& a, const stage::Picture& b) {
    int count = 0;
    for (int y = 80; y < 420; y += 2)
        for (int x = 120; x < 420; x += 2) {
            const std::uint8_t* p = &a.pixels[(static_cast<std::size_t>(y) * a.width + x) * 4];
            const std::uint8_t* q = &b.pixels[(static_cast<std::size_t>(y) * b.width + x) * 4];
            count += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30;
        }
    return count;
}

TEST_F(EditorPreviewTest, ASongPlaysAndAParticleObjectIsDrawnOverThePreview) {
    const std::string song =
        std::string(PULSEREEL_SOURCE_DIR) + "/content/sample/songs/speeditup.ogg";
    const std::string plain = (scratch / "plain.png").string();
    const std::string particle = (scratch / "particle.png").string();
    PlayerRun without = Run({"--scene", "MainMenu", "--photos", Photos(), "--headless", "--frames",
                             "45", "--screenshot", plain});
    ASSERT_EQ(without.exitCode, 0) << without.err;
    PlayerRun with =
        Run({"--scene", "MainMenu", "--photos", Photos(), "--song", song, "--particle", "snowfall",
             "--text", "Winter", "--headless", "--frames", "45", "--screenshot", particle});
    ASSERT_EQ(with.exitCode, 0) << with.err;
    // The song reaches the music player (its decode on a worker may outlast 45 fixed-clock
    // frames; the music tests cover it).
    EXPECT_NE(with.err.find("Music Path: " + song), std::string::npos) << with.err;
    EXPECT_EQ(with.err.find("Not Found valid ParticleEffectData"), std::string::npos) << with.err;
    EXPECT_GT(PreviewDifference(stage::ReadPngFile(plain), stage::ReadPngFile(particle)), 200)
        << "the particle object shows over the photos";
}

TEST_F(EditorPreviewTest, WrongUsesAreRefusedWithAMessage) {
    PlayerRun notEditor =
        Run({"--scene", "Splash", "--photos", Photos(), "--headless", "--frames", "2"});
    EXPECT_EQ(notEditor.exitCode, 2);
    EXPECT_NE(notEditor.err.find("--scene MainMenu"), std::string::npos) << notEditor.err;

    PlayerRun alone = Run({"--scene", "MainMenu", "--length", "5", "--headless", "--frames", "2"});
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.err.find("go with --photos"), std::string::npos) << alone.err;

    PlayerRun unknown = Run({"--scene", "MainMenu", "--photos", Photos(), "--transition", "nope",
                             "--headless", "--frames", "2"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("--transition nope"), std::string::npos) << unknown.err;

    PlayerRun path = Run({"--scene", "MainMenu", "--photos", Photos(), "--transition",
                          "../particles/snow", "--headless", "--frames", "2"});
    EXPECT_EQ(path.exitCode, 1);
    EXPECT_NE(path.err.find("only letters, digits"), std::string::npos) << path.err;

    for (const char* name : {"nope", "../transitions/zoom_punch"}) {
        PlayerRun particle = Run({"--scene", "MainMenu", "--photos", Photos(), "--particle", name,
                                  "--headless", "--frames", "2"});
        EXPECT_EQ(particle.exitCode, 1) << name;
        EXPECT_NE(particle.err.find(std::string("--particle ") + name), std::string::npos)
            << particle.err;
    }
    PlayerRun textAlone = Run({"--scene", "MainMenu", "--photos", Photos(), "--text", "Hello",
                               "--headless", "--frames", "2"});
    EXPECT_EQ(textAlone.exitCode, 2);
    EXPECT_NE(textAlone.err.find("goes with --particle"), std::string::npos) << textAlone.err;

    PlayerRun songAlone =
        Run({"--scene", "MainMenu", "--song", "a.ogg", "--headless", "--frames", "2"});
    EXPECT_EQ(songAlone.exitCode, 2);
    EXPECT_NE(songAlone.err.find("go with --photos"), std::string::npos) << songAlone.err;

    PlayerRun missing = Run({"--scene", "MainMenu", "--photos", (scratch / "none.jpg").string(),
                             "--headless", "--frames", "2"});
    EXPECT_EQ(missing.exitCode, 0) << "a photo that does not load is skipped: " << missing.err;
    EXPECT_NE(missing.err.find("none.jpg"), std::string::npos) << missing.err;
}

}  // namespace
