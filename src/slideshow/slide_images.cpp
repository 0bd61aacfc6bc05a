/*
 * Registers a slide template's image list under its member name.
 */
#include "src/slideshow/slide_images.h"

STAGE_REGISTER(SlideImages) {
    type.Field("ImageList", &SlideImages::ImageList);
}
