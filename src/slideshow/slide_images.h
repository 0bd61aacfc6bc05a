// SlideImages — the root component of every slide template: the images that show the slide's
// photo. The slideshow players set the sprite of each image in the list to the same photo, so
// a template can show one photo several times (ghost copies, strips, a mirrored grid).
#pragma once

#include <vector>

#include "engine/core/stage.h"
#include "engine/ui/image.h"

class SlideImages : public stage::Component {
    STAGE_COMPONENT(SlideImages, stage::Component)

  public:
    std::vector<stage::Ref<stage::Image>> ImageList;
};
