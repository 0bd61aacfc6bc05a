// The shared helpers.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/stage.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"

namespace {

// Checks the plain helpers first, as tables of input and expected result with no engine. The rest
// need a running engine, because they touch the time scale, scene objects, frames or the log;
// their fixture supplies one on a fixed clock of 30 frames a second, so a number of frames is an
// exact span of time.
TEST(FormatTime, DropsHoursAndFractions) {
    // 75.9 loses its fraction and becomes 1 minute 15 seconds. 3600 is a full hour, which is
    // dropped and leaves zero minutes, and a negative time shows as zero.
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {{75.9f, "01 : 15"}, {3600, "00 : 00"}, {59.99f, "00 : 59"},
                 {0, "00 : 00"},     {3599, "59 : 59"}, {-3, "00 : 00"}};
    for (auto& c : cases) EXPECT_EQ(Utility::FormatTime(c.seconds), c.text) << c.seconds;
}

TEST(IsWebUrl, OnlyLowerCaseHttpAndHttpsPrefixes) {
    EXPECT_TRUE(Utility::IsWebUrl("http://x"));
    EXPECT_TRUE(Utility::IsWebUrl("https://example.org/a.bundle"));
    EXPECT_FALSE(Utility::IsWebUrl("HTTP://x"));
    EXPECT_FALSE(Utility::IsWebUrl("file:///sdcard/a.bundle"));
    // The prefix must start at the first character: a leading space is not trimmed.
    EXPECT_FALSE(Utility::IsWebUrl(" http://x"));
    EXPECT_FALSE(Utility::IsWebUrl(""));
}

class UtilityTest : public ::testing::Test {
  protected:
    UtilityTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30.0), stage::EngineOptions{1}) {}
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    // Declared before the engine, so it is already capturing while the engine starts.
    stage::LogCapture log;
    stage::Engine engine;
};

TEST_F(UtilityTest, SetTimeScaleTo1ChangesOnlyZero) {
    stage::Time::SetTimeScale(0.5f);
    Utility::SetTimeScaleTo1();
    EXPECT_FLOAT_EQ(stage::Time::timeScale(), 0.5f);
    stage::Time::SetTimeScale(0);
    Utility::SetTimeScaleTo1();
    EXPECT_FLOAT_EQ(stage::Time::timeScale(), 1);
}

TEST_F(UtilityTest, APlacedObjectFillsItsParentAndGrowsToFullSizeEvenAtTimeScaleZero) {
    auto& parent = stage::GameObject::Create("holder", stage::TransformKind::Rect);
    parent.rectTransform()->SetSizeDelta({300, 200});
    auto& placed = stage::GameObject::Create("slide", parent, stage::TransformKind::Rect);
    auto& rect = *placed.rectTransform();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    // These offsets make the rect 300 - 7 - 5 = 288 wide, so the width of 300 checked below proves
    // that they were reset.
    rect.SetOffsetMin({5, 5});
    rect.SetOffsetMax({-7, 9});
    rect.SetLocalScale({0, 0, 0});
    // With scaled time stopped, the growth from scale 0 can finish only if it runs on real time.
    stage::Time::SetTimeScale(0);
    Utility::SetDefaultSettingToGo(rect);
    EXPECT_EQ(rect.offsetMin(), stage::Vector2(0, 0));
    EXPECT_EQ(rect.offsetMax(), stage::Vector2(0, 0));
    EXPECT_NEAR(rect.rect().width, 300, 1e-3);
    Frames(9);  // 0.3 s of real time
    // An exact comparison: within the nine frames the growth must have ended on full size, not
    // merely come close.
    EXPECT_EQ(rect.localScale(), stage::Vector3::one());
}

TEST_F(UtilityTest, DestroyAllChildKeepsTheChildrenUntilTheEndOfTheFrame) {
    auto& parent = stage::GameObject::Create("parent");
    for (int i = 0; i < 3; ++i) stage::GameObject::Create("child", parent);
    Utility::DestroyAllChild(parent.transform());
    // Destruction is deferred, so code that counts or walks the children right after the call
    // still meets the old ones.
    EXPECT_EQ(parent.childCount(), 3u);
    Frames(1);
    EXPECT_EQ(parent.childCount(), 0u);
}

TEST_F(UtilityTest, FileChkReportsExistenceAndSizeOnlyWhenAsked) {
    std::string path = ::testing::TempDir() + "/filechk.bin";
    // 4500 bytes are four kilobytes and a part of one, and the report leaves the part out.
    std::ofstream(path) << std::string(4500, 'x');
    EXPECT_TRUE(Utility::FileChk(path, false));
    // Checks the whole log, so with the flag off the call must write nothing at all.
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(Utility::FileChk(path, true));
    EXPECT_TRUE(log.Contains("4 KB"));
    EXPECT_TRUE(log.Contains(" <color=yellow>" + path + " :||^_^||: File is  exist.! </color>"));
    EXPECT_FALSE(Utility::FileChk(path + ".missing", true));
    EXPECT_TRUE(
        log.Contains(" <color=red>" + path + ".missing :||^_^||: File is not exist.! </color>"));
}

TEST_F(UtilityTest, PrintLogWritesOnlyWhileLoggingIsSwitchedOn) {
    auto& logger = stage::GameObject::Create("Logger").AddComponent<LoggerHelper>();
    auto settings = std::make_shared<APPMANAGER>();
    logger.appManager = settings;
    // The logger takes the static slot during AddComponent; no frame has run yet.
    ASSERT_EQ(LoggerHelper::instance.Get(), &logger);
    // Logging is off in fresh settings. The switch is read at each call, so changing the shared
    // settings object below takes effect without assigning it again.
    LoggerHelper::Print("hidden line");
    settings->isLogEnabled = true;
    LoggerHelper::Print("shown line");
    logger.PrintLog(42);
    EXPECT_FALSE(log.Contains("hidden line"));
    EXPECT_TRUE(log.Contains("shown line"));
    EXPECT_TRUE(log.Contains("42"));
    auto& second = stage::GameObject::Create("Logger 2").AddComponent<LoggerHelper>();
    EXPECT_EQ(LoggerHelper::instance.Get(), &logger) << "a later logger does not take the slot";
    EXPECT_NE(stage::Ref<LoggerHelper>(second).Get(), nullptr) << "nor is it destroyed";
    // The first logger's object is in the persistent scene, not an ordinary one, so it stays when
    // another scene is loaded.
    EXPECT_EQ(logger.gameObject().scene(), &engine.scenes().persistentScene());
}

}  // namespace
