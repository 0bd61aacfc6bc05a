// stage — LogViewer: an on-screen panel of the latest engine log lines.
//
// It keeps the last `maxLines` messages of the engine log from the moment it is created
// (any thread may log; the lines are copied under a lock) and, while `show` is on, writes
// them into its `lines` text, newest at the bottom, with warnings and errors marked. `panel`
// is the object shown and hidden with `show`. `Toggle` flips `show`, for a button or a key
// binding in content. Main thread, apart from the logging itself.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/stage.h"
#include "engine/ui/text.h"

namespace stage {

class LogViewer : public Component {
    STAGE_COMPONENT(LogViewer, Component)

public:
    bool show = true;
    int maxLines = 40;
    Ref<GameObject> panel;
    Ref<Text> lines;

    void Toggle() { show = !show; }
    // The text the lines make now (what `lines` shows while `show` is on).
    std::string Compose() const;

protected:
    void Awake() override;
    void Update() override;

private:
    // Each viewer records on its own from its Awake; a copy (a template made live) starts empty.
    struct OwnCapture {
        std::unique_ptr<LogCapture> log;
        OwnCapture() = default;
        OwnCapture(const OwnCapture&) {}
        OwnCapture& operator=(const OwnCapture&) { return *this; }
    };
    OwnCapture capture_;
    std::uint64_t shown_ = static_cast<std::uint64_t>(-1);
};

}  // namespace stage
