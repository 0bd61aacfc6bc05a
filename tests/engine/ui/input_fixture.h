// Test support for input: an engine on the fixed clock, a 200×200 screen for hit testing
// (no renderer), a screen canvas with one unit per pixel, and builders for rects.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/stage.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_script.h"

namespace stage::testing {

class InputTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 30.0;

    InputTest() : engine(std::make_unique<FixedClock>(kFrame), EngineOptions{1}), script(engine) {
        EventSystem::Current().SetScreenSize(200, 200);
        canvas = &GameObject::Create("Canvas", TransformKind::Rect);
        canvas->AddComponent<Canvas>();
    }

    // A UI object under `parent` covering `area` (origin at the parent rect's bottom-left).
    static GameObject& MakeRect(GameObject& parent, const std::string& name, Rect area) {
        auto& object = GameObject::Create(name, parent, TransformKind::Rect);
        auto* rt = object.rectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition(area.min());
        rt->SetSizeDelta(area.size());
        return object;
    }
    // The same with an image, which makes it a raycast target.
    static GameObject& MakeImage(GameObject& parent, const std::string& name, Rect area) {
        auto& object = MakeRect(parent, name, area);
        object.AddComponent<Image>();
        return object;
    }

    LogCapture log;
    Engine engine;
    InputScript script;
    GameObject* canvas = nullptr;
};

}  // namespace stage::testing
