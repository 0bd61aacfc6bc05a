// LazyThumbnail — shows a web catalogue button's thumbnail once the button comes into view.
//
// A web catalogue may list hundreds of entries, most of them far outside the row's scroll
// view: reading and decoding every thumbnail when the catalogue arrives held the main thread
// for seconds and kept every picture in memory. This component, on the button, starts the
// load (thumbnail_loader.h: off the main thread, bounded) only when the button is within one
// view's width of what it is seen through (its scroll view's viewport, or else its canvas),
// and the button's own object owns the picture, so a replaced button frees it. A thumbnail
// that cannot be shown costs only the icon (logged); the button still works. Main thread.
#pragma once

#include <memory>
#include <string>

#include "engine/core/stage.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"

class LazyThumbnail : public stage::Component {
    STAGE_COMPONENT(LazyThumbnail, stage::Component)

  public:
    enum class State { Waiting, Loading, Shown, Failed };

    std::string path;   // the thumbnail file; set before the first frame
    std::string label;  // names the entry in the log
    stage::Ref<stage::Image> icon;

    State state() const { return state_; }
    // Whether the button is close enough to the visible part of its row to be shown.
    bool NearView() const;

  protected:
    void LateUpdate() override;

  private:
    State state_ = State::Waiting;
    std::shared_ptr<stage::Sprite> sprite_;  // what `icon` shows
};
