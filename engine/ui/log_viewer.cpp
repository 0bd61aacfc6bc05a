/*
 * Captures engine log lines from Awake on and writes a window of them into a Text. Toggling,
 * scrolling and dragging only change state, and Update acts on it: it reads the key, matches the
 * panel to `show`, shifts a scrolled-back view past new lines, and composes the text again after
 * new lines or a scroll. scrollBack_ counts lines back from the newest, 0 meaning the view follows
 * the log, and changes only through ScrollLines, which keeps it in range.
 */
#include "engine/ui/log_viewer.h"

#include <algorithm>
#include <cmath>

#include "engine/content/field_codecs.h"

namespace stage {

STAGE_REGISTER(LogViewer) {
    type.Field("show", &LogViewer::show)
        .Field("maxLines", &LogViewer::maxLines)
        .Field("visibleLines", &LogViewer::visibleLines)
        .Field("toggleKey", &LogViewer::toggleKey)
        .Field("panel", &LogViewer::panel)
        .Field("lines", &LogViewer::lines)
        .Operation("Toggle", &LogViewer::Toggle);
}

namespace {
// The initialiser runs for its side effect, and the bool only gives it a place to run. A new
// KeyCode needs an entry here to have a name in fields.
[[maybe_unused]] const bool registered = [] {
    FieldCodecs::Global().RegisterEnum<KeyCode>("key", {{"Escape", KeyCode::Escape},
                                                        {"Return", KeyCode::Return},
                                                        {"Space", KeyCode::Space},
                                                        {"Backspace", KeyCode::Backspace},
                                                        {"Tab", KeyCode::Tab},
                                                        {"LeftArrow", KeyCode::LeftArrow},
                                                        {"RightArrow", KeyCode::RightArrow},
                                                        {"UpArrow", KeyCode::UpArrow},
                                                        {"DownArrow", KeyCode::DownArrow},
                                                        {"F12", KeyCode::F12}});
    return true;
}();
}  // namespace

void LogViewer::Awake() {
    // The capacity is fixed here, so later changes to maxLines have no effect on this capture. The
    // minimum of 1 also keeps a negative value from becoming a huge size_t.
    capture_ = std::make_unique<LogCapture>(static_cast<std::size_t>(std::max(1, maxLines)));
}

int LogViewer::Kept() const {
    return capture_ ? static_cast<int>(capture_->entries().size()) : 0;
}

int LogViewer::Shown() const {
    return visibleLines > 0 ? std::min(visibleLines, Kept()) : Kept();
}

void LogViewer::ScrollLines(int count) {
    // With visibleLines 0 all kept lines are shown, so the upper limit is 0 and the view cannot
    // scroll.
    scrollBack_ = std::clamp(scrollBack_ + count, 0, std::max(0, Kept() - Shown()));
    shown_ = static_cast<std::uint64_t>(-1);  // draw again
}

std::string LogViewer::Compose() const {
    std::string text;
    if (!capture_) return text;
    const auto entries = capture_->entries();
    // With 40 lines kept, 10 visible and scrollBack_ 5, end is 35 and entries 25 to 34 are
    // written.
    const int end = static_cast<int>(entries.size()) - scrollBack_;
    for (int i = std::max(0, end - Shown()); i < end; ++i) {
        const LogEntry& entry = entries[static_cast<std::size_t>(i)];
        if (!text.empty()) text += '\n';
        if (entry.level == LogLevel::Warning) text += "[warning] ";
        if (entry.level == LogLevel::Error) text += "[error] ";
        text += entry.message;
    }
    return text;
}

void LogViewer::OnScroll(PointerEventData& event) {
    // A notch is three lines, as text views scroll.
    ScrollLines(static_cast<int>(std::lround(event.scrollDelta.y * 3)));
}

void LogViewer::OnBeginDrag(PointerEventData&) {
    dragCarry_ = 0;
}

void LogViewer::OnDrag(PointerEventData& event) {
    // Dragging the text down pulls older lines into view, as on a phone.
    dragCarry_ += event.delta.y / LinePixels();
    // The cast drops the fraction toward zero in both directions: at 20 pixels a line, a move of
    // 50 scrolls 2 lines and carries 0.5, and -50 scrolls -2 and carries -0.5.
    const int whole = static_cast<int>(dragCarry_);
    if (whole == 0) return;
    dragCarry_ -= static_cast<float>(whole);
    ScrollLines(whole);
}

float LogViewer::LinePixels() const {
    const Text* text = lines.Get();
    if (!text) return 20;
    const float scale = std::abs(text->transform().lossyScale().y);
    // Font size 20 with spacing 1 and scale 1 gives 24 pixels. The minimum of 1 protects the
    // division in OnDrag.
    return std::max(1.0f, static_cast<float>(text->fontSize) * text->lineSpacing * 1.2f *
                              (scale > 0 ? scale : 1));
}

void LogViewer::Update() {
    if (Input::GetKeyDown(toggleKey)) Toggle();
    if (GameObject* shown = panel.Get(); shown && shown->activeSelf() != show)
        shown->SetActive(show);
    if (!capture_) return;
    const std::uint64_t added = capture_->added();
    // Scrolled back, the view keeps its lines while new ones come in below.
    if (scrollBack_ > 0 && added > seen_)
        ScrollLines(static_cast<int>(std::min<std::uint64_t>(added - seen_, 1u << 20)));
    // Updated even while hidden or at the newest line, so a new line shifts the view just once.
    seen_ = added;
    // While hidden, shown_ stays behind, so lines that came in meanwhile are written once `show`
    // is on again.
    if (!show || added == shown_) return;
    shown_ = added;
    if (Text* text = lines.Get()) text->SetText(Compose());
}

}  // namespace stage
