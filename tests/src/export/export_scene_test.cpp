// The render scene's parts on their own: the frame size of each shape and resolution, the
// whole-file move into the video folder, the progress bar and the rate-us flag, the watermark
// switch between the editor and the render scene, and a second stop of the recorder.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/stage.h"
#include "engine/store/settings_store.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "src/export/apply_export_setting.h"
#include "src/export/capture.h"
#include "src/export/dialog_manager.h"
#include "src/export/export_controller.h"
#include "src/export/video_file_move.h"
#include "src/export/watermark_manager.h"
#include "src/shared/logger_helper.h"

namespace {

namespace fs = std::filesystem;

// Checks the pieces around a recording one at a time, without making a video. The frame-size and
// file-move tests need no engine: the first compares a full table of shapes and resolutions, the
// second works on real files in a temporary folder. The remaining tests share a fixture with an
// engine, a logger and an export record, and they start from an empty settings store. Stored flags
// are the link between editor and render scene there, so those tests change a flag through one
// component and watch another react to it.
TEST(CaptureFrameSizeTest, EachShapeAndResolutionHasTheFrameSizeOfTheTable) {
    struct Case {
        CanvasMode mode;
        VideoResolution resolution;
        int width, height;
    };
    const Case cases[] = {
        {CanvasMode::P, VideoResolution::SD, 360, 640},
        {CanvasMode::P, VideoResolution::HD, 480, 854},
        {CanvasMode::P, VideoResolution::FULLHD, 720, 1280},
        {CanvasMode::S, VideoResolution::SD, 360, 360},
        {CanvasMode::S, VideoResolution::HD, 480, 480},
        {CanvasMode::S, VideoResolution::FULLHD, 720, 720},
        {CanvasMode::L, VideoResolution::SD, 640, 360},
        {CanvasMode::L, VideoResolution::HD, 854, 480},
        {CanvasMode::L, VideoResolution::FULLHD, 1280, 720},
    };
    for (const Case& c : cases) {
        // Portrait and landscape swap the same two numbers, and the square takes the shorter one
        // for both sides. At HD, 480 × 16 / 9 is 853.3, and the table has the even number 854.
        const VideoFrameSize size = Capture::FrameSize(c.mode, c.resolution);
        EXPECT_EQ(size.width, c.width)
            << static_cast<int>(c.mode) << static_cast<int>(c.resolution);
        EXPECT_EQ(size.height, c.height)
            << static_cast<int>(c.mode) << static_cast<int>(c.resolution);
    }
    // The value 7 matches none of the modes in the table; the result is then a width of 0, which a
    // caller can test for.
    EXPECT_EQ(Capture::FrameSize(static_cast<CanvasMode>(7), VideoResolution::HD).width, 0);
}

class VideoFileMoveTest : public ::testing::Test {
  protected:
    VideoFileMoveTest()
        : folder(fs::temp_directory_path() / ("move-test-" + std::to_string(::getpid()))) {
        fs::create_directories(folder / "videos");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a move can touch it.
        std::ofstream(folder / "written.mp4") << "a whole video";
    }
    ~VideoFileMoveTest() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(VideoFileMoveTest, AMoveLeavesTheWholeFileUnderItsNameOrNothingAtAll) {
    const fs::path target = folder / "videos" / "Reel_1.mp4";
    MoveVideoFile(folder / "written.mp4", target);
    EXPECT_FALSE(fs::exists(folder / "written.mp4"));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a whole video");

    // Nowhere to go, or something there that is not a file: refused, and both stay as they are.
    std::ofstream(folder / "second.mp4") << "another";
    fs::create_directories(folder / "videos" / "a folder" / "inside");
    ASSERT_EQ(::mkfifo((folder / "videos" / "fifo").c_str(), 0644), 0);
    for (const fs::path& nowhere : {folder / "absent" / "Reel_2.mp4",
                                    folder / "videos" / "a folder", folder / "videos" / "fifo"}) {
        SCOPED_TRACE(nowhere);
        EXPECT_THROW(MoveVideoFile(folder / "second.mp4", nowhere), std::runtime_error);
        EXPECT_TRUE(fs::exists(folder / "second.mp4")) << "the written file stays where it is";
    }
    EXPECT_FALSE(fs::exists(folder / "absent"));
    EXPECT_TRUE(fs::is_directory(folder / "videos" / "a folder" / "inside"));
    EXPECT_TRUE(fs::is_fifo(folder / "videos" / "fifo"));

    // Kept under a name of its own, never over another file.
    std::ofstream(folder / "taken.mp4") << "another video";
    EXPECT_EQ(KeepVideoFile(folder / "second.mp4", "taken.mp4"), folder / "second.mp4");
    EXPECT_EQ(KeepVideoFile(folder / "second.mp4", "Reel_4.mp4"), folder / "Reel_4.mp4");
    EXPECT_TRUE(fs::exists(folder / "Reel_4.mp4"));
}

// Across file systems the file is copied under a hidden name and renamed, so the final name
// only ever holds a whole file. Runs where the shared-memory file system is another device.
TEST_F(VideoFileMoveTest, AcrossFileSystemsTheCopyIsRenamedIntoPlace) {
    struct stat a {
    }, b{};
    if (::stat("/dev/shm", &b) != 0 || ::stat(folder.c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    const fs::path source =
        fs::path("/dev/shm") / ("move-test-" + std::to_string(::getpid()) + ".mp4");
    std::ofstream(source) << "a whole video";
    const fs::path target = folder / "videos" / "Reel_3.mp4";
    MoveVideoFile(source, target);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(fs::file_size(target), 13u);
    // Nothing beside it: the copy had no name of its own until it was renamed into place.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "videos"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Reel_3.mp4"});
}

// Gives each test an engine stepping 1/30 s, a logger that is switched on and a fresh record.
// Tests add the components they need themselves.
class RenderSceneTest : public ::testing::Test {
  protected:
    RenderSceneTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {
        settings = std::make_shared<APPMANAGER>();
        settings->isLogEnabled = true;
        stage::GameObject::Create("Logger").AddComponent<LoggerHelper>().appManager = settings;
        record = &stage::GameObject::Create("ExportController").AddComponent<ExportController>();
        // Emptying the store makes each test begin as a first run, whatever flags an earlier test
        // has saved.
        stage::SettingsStore::Main().DeleteAll();
    }
    stage::LogCapture log;
    stage::Engine engine;
    std::shared_ptr<APPMANAGER> settings;
    ExportController* record;
};

// The bar runs from 0 to 100 % over the video's length in game time, with the slider and the
// fill following; the rate-us flag is stored 1 on the first run and 0 after the rate button.
TEST_F(RenderSceneTest, TheProgressBarRunsOverTheVideosLengthAndTheRateFlagIsKept) {
    auto& dialogObject = stage::GameObject::Create("DialogManager", stage::TransformKind::Rect);
    DialogManager& dialog = dialogObject.AddComponent<DialogManager>();
    auto& bar = stage::GameObject::Create("Bar", stage::TransformKind::Rect);
    dialog.downloaderSlide = bar.AddComponent<stage::Slider>();
    auto& fill = stage::GameObject::Create("Fill", stage::TransformKind::Rect);
    dialog.fillableImage = fill.AddComponent<stage::Image>();
    auto& label = stage::GameObject::Create("Percent", stage::TransformKind::Rect);
    dialog.prTxt = label.AddComponent<stage::Text>();
    // The length is set before the first frame, so it is there when the dialog starts; the bar
    // divides its running time by it.
    record->VideoSeconds = 12;
    engine.RunFrame();
    // The fallback of -1 cannot be mistaken for a stored 0 or 1, so the check also proves that the
    // flag was written.
    EXPECT_EQ(stage::SettingsStore::Main().GetInt("RateUsDialog", -1), 1);
    EXPECT_TRUE(log.Contains("Rate us dialog will : Enable"));

    dialog.shouldExecuteSlider = true;
    // 180 frames are 6 s, half of the 12 s video, so the progress is about 0.5 and the label reads
    // 50 %.
    for (int i = 0; i < 6 * 30; ++i) engine.RunFrame();
    EXPECT_NEAR(dialog.prInZero, 0.5, 0.01);
    EXPECT_EQ(dialog.prTxt->text(), "50 %");
    EXPECT_NEAR(dialog.fillableImage->fillAmount(), dialog.prInZero, 1e-6);
    EXPECT_NEAR(dialog.downloaderSlide->value(), dialog.prInZero, 1e-6);
    // Another 210 frames bring the total to 13 s, one more than the length. The bar has to stop at
    // 100 % and clear its own run flag.
    for (int i = 0; i < 7 * 30; ++i) engine.RunFrame();
    EXPECT_EQ(dialog.prTxt->text(), "100 %");
    EXPECT_FALSE(dialog.shouldExecuteSlider);

    dialog.OnClickRateUs();
    EXPECT_EQ(stage::SettingsStore::Main().GetInt("RateUsDialog", -1), 0);
    // A second dialog stands for a later visit: on starting it reads the stored 0 and reports the
    // dialog as disabled.
    stage::GameObject::Create("Again").AddComponent<DialogManager>();
    engine.RunFrame();
    EXPECT_TRUE(log.Contains("Rate us dialog will : Disable"));
}

// A removal in the editor hides the render scene's watermark; the next editor start shows the
// marks again and stores the flag on.
TEST_F(RenderSceneTest, TheWatermarkFlagCarriesARemovalIntoTheRenderScene) {
    auto& editorMarks = stage::GameObject::Create("Watermarks");
    WatermarkManager& marks = editorMarks.AddComponent<WatermarkManager>();
    marks.portaitWaterMark = stage::GameObject::Create("P mark");
    marks.squareWaterMark = stage::GameObject::Create("S mark");
    marks.landscapeWaterMark = stage::GameObject::Create("L mark");
    // The manager's start writes the flag as 1, so the 0 checked below can only come from the
    // removal.
    engine.RunFrame();
    EXPECT_EQ(stage::SettingsStore::Main().GetInt("WatermarkStatus", -1), 1);
    marks.DisableWatermarkLogo();
    EXPECT_EQ(stage::SettingsStore::Main().GetInt("WatermarkStatus", -1), 0);
    EXPECT_FALSE(marks.portaitWaterMark->activeSelf());
    EXPECT_FALSE(marks.landscapeWaterMark->activeSelf());

    ApplyExportSetting& setUp =
        stage::GameObject::Create("Set-up").AddComponent<ApplyExportSetting>();
    setUp.watermark = stage::GameObject::Create("Render mark");
    // The set-up is called directly, with no frame in between, so it depends on the stored flag
    // and not on the editor's marks.
    setUp.ManageWatermark();
    EXPECT_FALSE(setUp.watermark->activeSelf());
    EXPECT_TRUE(log.Contains("Watermark isDisable"));

    // The new manager is given the same portrait mark before its first frame, so its start can be
    // seen to make a hidden mark visible again.
    stage::GameObject::Create("Next visit").AddComponent<WatermarkManager>().portaitWaterMark =
        marks.portaitWaterMark;
    engine.RunFrame();
    EXPECT_EQ(stage::SettingsStore::Main().GetInt("WatermarkStatus", -1), 1);
    EXPECT_TRUE(marks.portaitWaterMark->activeSelf());
    // The same set-up object now shows its mark, which means that the flag is read anew on each
    // call and not remembered from the first.
    setUp.ManageWatermark();
    EXPECT_TRUE(setUp.watermark->activeSelf());
}

// A stop with no recording under way only logs; nothing reaches the host.
TEST_F(RenderSceneTest, AStopWithoutARecordingOnlyLogs) {
    Capture& capture = stage::GameObject::Create("Capture").AddComponent<Capture>();
    // Both calls find no recording, and each logs the two messages again, hence the counts of 2.
    // The first stop leaves nothing behind that changes the second.
    capture.StopCapturing();
    capture.StopCapturing();
    EXPECT_EQ(log.Count("Stopped Recoding..."), 2u);
    EXPECT_EQ(log.Count("Called StopCapturing, However This method is already executed.! "), 2u);
    EXPECT_FALSE(capture.isCapturing());
}

}  // namespace
