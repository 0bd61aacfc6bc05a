// The logger's hidden log viewer: made only when logging is on and none exists yet; the
// viewer shows the latest lines while shown.
#include <gtest/gtest.h>

#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "engine/ui/log_viewer.h"
#include "engine/ui/text.h"
#include "src/shared/logger_helper.h"

namespace {

// Builds a viewer template by hand: a root holding the LogViewer and a child panel holding its
// Text. MakeLogger hands it to a LoggerHelper with logging on or off, and the tests run a frame
// before they look for a viewer in the scene.
class LogViewerTest : public ::testing::Test {
  protected:
    LogViewerTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30.0), stage::EngineOptions{1}) {
        auto root = stage::GameObject::CreateDetached("Reporter", stage::TransformKind::Rect);
        auto& viewer = root->AddComponent<stage::LogViewer>();
        auto panel = stage::GameObject::CreateDetached("Panel", stage::TransformKind::Rect);
        auto& lines = panel->AddComponent<stage::Text>();
        // The raw pointers are taken before the panel is moved into the root, since the move
        // leaves the local owner empty.
        viewer.panel = panel.get();
        viewer.lines = &lines;
        viewer.maxLines = 3;
        root->AdoptChild(std::move(panel));
        reporter = std::make_shared<stage::Template>("Reporter", std::move(root));
        settings = std::make_shared<APPMANAGER>();
    }

    LoggerHelper& MakeLogger(bool logging) {
        // The settings are shared by each logger the test makes, so a second call also changes
        // what the first one reads.
        settings->isLogEnabled = logging;
        auto& holder = stage::GameObject::Create("App");
        auto& logger = stage::GameObject::Create("Logger", holder).AddComponent<LoggerHelper>();
        logger.appManager = settings;
        logger.reporter = reporter;
        return logger;
    }

    stage::Engine engine;
    std::shared_ptr<stage::Template> reporter;
    std::shared_ptr<APPMANAGER> settings;
};

TEST_F(LogViewerTest, WithLoggingOffNoViewerIsMade) {
    MakeLogger(false);
    engine.RunFrame();
    EXPECT_EQ(engine.scenes().FindObjectOfType<stage::LogViewer>(true), nullptr);
}

TEST_F(LogViewerTest, WithLoggingOnOneHiddenViewerIsMadeBesideTheLogger) {
    LoggerHelper& logger = MakeLogger(true);
    engine.RunFrame();
    auto viewers = engine.scenes().FindObjectsOfType<stage::LogViewer>(true);
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_FALSE(viewers[0]->show);
    // Both hang under the same "App" object, so the viewer is the logger's sibling and not its
    // child.
    EXPECT_EQ(viewers[0]->gameObject().parent(), logger.gameObject().parent());
    engine.RunFrame();
    EXPECT_FALSE(viewers[0]->panel->activeSelf()) << "hidden until shown";

    // A second logger (a later scene's copy) finds the viewer and makes none.
    MakeLogger(true);
    engine.RunFrame();
    EXPECT_EQ(engine.scenes().FindObjectsOfType<stage::LogViewer>(true).size(), 1u);
}

TEST_F(LogViewerTest, AShownViewerListsTheLatestLinesNewestLast) {
    MakeLogger(true);
    engine.RunFrame();
    auto* viewer = engine.scenes().FindObjectOfType<stage::LogViewer>(true);
    ASSERT_NE(viewer, nullptr);
    // Five lines go in and maxLines is 3, so "one" and "two" drop out. The warning counts as a
    // line and carries its level as a prefix.
    for (const char* line : {"one", "two", "three", "four"}) stage::Log::Info(line);
    stage::Log::Warning("careful");
    viewer->Toggle();
    engine.RunFrame();
    EXPECT_TRUE(viewer->panel->activeSelf());
    EXPECT_EQ(viewer->lines->text(), "three\nfour\n[warning] careful");
}

}  // namespace
