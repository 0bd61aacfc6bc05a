// ButtonRowLayout — lines up the buttons of a catalogue row from left to right.
//
// Catalogue buttons are made at local position zero and moved about by child index (web
// buttons go to position 1); this component places the active children side by side in
// child order every frame, each after the previous one's width plus `spacing`, starting at
// the row's left edge plus `padding`. Children keep their own size and vertical position.
// Main thread.
#pragma once

#include "engine/core/stage.h"

class ButtonRowLayout : public stage::Component {
    STAGE_COMPONENT(ButtonRowLayout, stage::Component)

  public:
    float spacing = 16;
    float padding = 0;

    // Places the children now.
    void Arrange();
    // The width the placed children take, padding included.
    float contentWidth() const { return contentWidth_; }

  protected:
    void LateUpdate() override { Arrange(); }

  private:
    float contentWidth_ = 0;
};
