#include "engine/ui/log_viewer.h"

#include <algorithm>

namespace stage {

STAGE_REGISTER(LogViewer) {
    type.Field("show", &LogViewer::show)
        .Field("maxLines", &LogViewer::maxLines)
        .Field("panel", &LogViewer::panel)
        .Field("lines", &LogViewer::lines)
        .Operation("Toggle", &LogViewer::Toggle);
}

void LogViewer::Awake() { capture_.log = std::make_unique<LogCapture>(static_cast<std::size_t>(std::max(1, maxLines))); }

std::string LogViewer::Compose() const {
    std::string text;
    if (!capture_.log) return text;
    for (const LogEntry& entry : capture_.log->entries()) {
        if (!text.empty()) text += '\n';
        if (entry.level == LogLevel::Warning) text += "[warning] ";
        if (entry.level == LogLevel::Error) text += "[error] ";
        text += entry.message;
    }
    return text;
}

void LogViewer::Update() {
    if (GameObject* shown = panel.Get(); shown && shown->activeSelf() != show) shown->SetActive(show);
    if (!show || !capture_.log) return;
    const std::uint64_t added = capture_.log->added();
    if (added == shown_) return;
    shown_ = added;
    if (Text* text = lines.Get()) text->SetText(Compose());
}

}  // namespace stage
