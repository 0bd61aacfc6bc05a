// Test support: an engine on the fixed 1/30 s clock, a log capture, and a component that
// records its lifecycle calls into a shared journal.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/invoke_scheduler.h"
#include "engine/core/stage.h"
#include "engine/core/task_scheduler.h"

namespace stage::testing {

class EngineTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 30.0;

    EngineTest() : engine(std::make_unique<FixedClock>(kFrame), EngineOptions{2}) {}

    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }

    // Declared before the engine, so that components can still write to it while the
    // engine's shutdown destroys them.
    std::vector<std::string> journal;
    LogCapture log;
    Engine engine;
};

// Appends "<name>.<call>" to `journal` for every lifecycle call.
class Recorder : public Component {
    STAGE_COMPONENT(Recorder, Component)

  public:
    // Where every Recorder writes unless it has its own journal; tests set it.
    static inline std::vector<std::string>* sharedJournal = nullptr;
    std::vector<std::string>* journal = nullptr;
    std::string label = "r";
    bool throwInUpdate = false;
    int updates = 0;

    void Note(const std::string& what) {
        if (auto* j = journal ? journal : sharedJournal) j->push_back(label + "." + what);
    }
    void Ping() { Note("Ping"); }
    void Say(const std::string& text) { Note("Say:" + text); }

  protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        ++updates;
        if (throwInUpdate) throw std::runtime_error("boom in update");
        Note("Update");
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

}  // namespace stage::testing
