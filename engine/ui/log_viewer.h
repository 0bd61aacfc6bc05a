// stage — LogViewer: an on-screen panel of the latest engine log lines.
//
// It keeps the last `maxLines` messages of the engine log from the moment it is created
// (any thread may log; the lines are copied under a lock) and, while `show` is on, writes
// `visibleLines` of them into its `lines` text, newest at the bottom, with warnings and
// errors marked. `panel` is the object shown and hidden with `show`. `Toggle` flips `show`
// (for a button's binding in content), and so does `toggleKey` going down.
//
// The panel scrolls back through the kept lines with the mouse wheel or a drag (up shows
// older lines); scrolled back, the view holds its lines while new ones arrive, and scrolling
// down to the end follows the newest again. The viewer takes wheel and drag events when the
// pointer is over its panel (give the panel's picture raycastTarget) or its own object.
// Main thread, apart from the logging itself.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/per_instance.h"
#include "engine/core/stage.h"
#include "engine/ui/input.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/text.h"

namespace stage {

class LogViewer : public Component,
                  public ScrollHandler,
                  public BeginDragHandler,
                  public DragHandler {
    STAGE_COMPONENT(LogViewer, Component)

  public:
    bool show = true;
    int maxLines = 40;     // lines kept
    int visibleLines = 0;  // lines shown at once; 0: all that are kept
    KeyCode toggleKey = KeyCode::F12;
    Ref<GameObject> panel;
    Ref<Text> lines;

    void Toggle() { show = !show; }
    // Moves the view `count` lines back (older, positive) or forward (newer, negative),
    // within the kept lines.
    void ScrollLines(int count);
    int scrolledBack() const { return scrollBack_; }
    // The text the lines make now (what `lines` shows while `show` is on).
    std::string Compose() const;

    void OnScroll(PointerEventData& event) override;
    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;

  protected:
    void Awake() override;
    void Update() override;

  private:
    int Shown() const;
    int Kept() const;
    // Screen pixels a line of `lines` takes, for dragging line by line.
    float LinePixels() const;

    // Each viewer records on its own from its Awake; a copy (a template made live) starts empty.
    PerInstance<std::unique_ptr<LogCapture>> capture_;
    std::uint64_t shown_ = static_cast<std::uint64_t>(-1);
    std::uint64_t seen_ = 0;  // lines added when the view last moved
    int scrollBack_ = 0;
    float dragCarry_ = 0;  // a drag's part of a line not scrolled yet
};

}  // namespace stage
