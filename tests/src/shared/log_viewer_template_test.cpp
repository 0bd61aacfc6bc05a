// The shipped log viewer as a developer uses it: F12 shows and hides it (the window ships with
// no button for it),
// the wheel and drags scroll back through older lines, and a scrolled-back view holds still
// while new lines arrive.
#include <gtest/gtest.h>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/template.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_script.h"
#include "engine/ui/log_viewer.h"
#include "engine/ui/text.h"
#include "tests/engine/render/render_fixture.h"

namespace {

class LogViewerTemplateTest : public stage::testing::RenderTest {
  protected:
    LogViewerTemplateTest()
        : database(std::make_shared<stage::DirectorySource>(std::string(PULSEREEL_SOURCE_DIR) +
                                                            "/content")) {
        StartScreen(360, 640);
        auto& root = database.Load<stage::Template>("templates/log_viewer.json")->Instantiate();
        viewer = root.GetComponent<stage::LogViewer>();
        engine.RunFrame();
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::string text = viewer->lines->text();
        for (std::size_t start = 0, end; start <= text.size(); start = end + 1) {
            end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            out.push_back(text.substr(start, end - start));
        }
        return out;
    }

    stage::AssetDatabase database;
    stage::LogViewer* viewer = nullptr;
    stage::InputScript script{engine};
};

TEST_F(LogViewerTemplateTest, TheKeyShowsAndHidesItAndNoButtonIsOnScreen) {
    ASSERT_NE(viewer, nullptr);
    // The editor's users see nothing of it: no button, no panel.
    EXPECT_EQ(viewer->gameObject().GetComponentsInChildren<stage::Graphic>(true).size(),
              viewer->panel->GetComponentsInChildren<stage::Graphic>(true).size());
    EXPECT_FALSE(viewer->panel->activeSelf());
    for (bool shown : {true, false}) {
        stage::EventSystem::Current().KeyDown(stage::KeyCode::F12);
        engine.RunFrame();
        stage::EventSystem::Current().KeyUp(stage::KeyCode::F12);
        engine.RunFrame();
        EXPECT_EQ(viewer->panel->activeSelf(), shown);
    }
}

TEST_F(LogViewerTemplateTest, ScrollingBackShowsOlderLinesAndHoldsThemWhileNewOnesArrive) {
    viewer->Toggle();
    for (int i = 1; i <= 100; ++i) stage::Log::Info("line " + std::to_string(i));
    engine.RunFrame();
    const int visible = viewer->visibleLines;
    ASSERT_GT(visible, 0);
    EXPECT_EQ(Lines().back(), "line 100");
    EXPECT_EQ(static_cast<int>(Lines().size()), visible);

    const stage::Vector2 panel = stage::InputScript::ScreenPointOf("Panel");
    script.Wheel(panel, {0, 2});  // two notches up: six lines back
    EXPECT_EQ(Lines().back(), "line 94");

    stage::Log::Info("line 101");
    engine.RunFrame();
    EXPECT_EQ(Lines().back(), "line 94") << "a scrolled-back view holds its lines";

    script.Wheel(panel, {0, -1000});  // far down: back to the newest, and following them
    EXPECT_EQ(Lines().back(), "line 101");
    stage::Log::Info("line 102");
    engine.RunFrame();
    EXPECT_EQ(Lines().back(), "line 102");

    script.Wheel(panel, {0, 1000});  // no further back than the oldest kept line
    const auto oldest = Lines();
    EXPECT_EQ(static_cast<int>(oldest.size()), visible);
    script.Wheel(panel, {0, 1});
    EXPECT_EQ(Lines(), oldest);

    // Dragging the text up brings newer lines back, a line per line height.
    script.Wheel(panel, {0, -1000});
    script.Drag(panel, panel + stage::Vector2{0, -300});
    EXPECT_EQ(viewer->scrolledBack(), 0);
    script.Drag(panel, panel + stage::Vector2{0, 300});
    EXPECT_GT(viewer->scrolledBack(), 3);
    EXPECT_NE(Lines().back(), "line 102");
}

}  // namespace
