// View records: components that only name the parts of a button template, so that the code
// filling the button finds them without searching the tree.
//
// ThemeButtons sits on the root of every catalogue button (particle and transition, built-in
// and web): the button whose click selects the entry, the thumbnail, the name label and the
// selection border. CategorizedParticleButton names a category button's parts.
#pragma once

#include "engine/core/stage.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

class ThemeButtons : public stage::Component {
    STAGE_COMPONENT(ThemeButtons, stage::Component)

  public:
    stage::Ref<stage::Button> mainButton;
    stage::Ref<stage::Image> icon;
    stage::Ref<stage::Text> themeName;
    stage::Ref<stage::Image> borderImage;
};

class CategorizedParticleButton : public stage::Component {
    STAGE_COMPONENT(CategorizedParticleButton, stage::Component)

  public:
    stage::Ref<stage::Button> Button;
    stage::Ref<stage::Image> SelectedMark;
    stage::Ref<stage::Text> Name;
};
