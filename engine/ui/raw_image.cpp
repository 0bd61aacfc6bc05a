/*
 * Fills the mesh with one quad that maps uvRect over the whole rect; an empty rect adds nothing.
 */
#include "engine/ui/raw_image.h"

namespace stage {

STAGE_REGISTER(RawImage) {
    type.Field("texture", &RawImage::texture_).Field("uvRect", &RawImage::uvRect);
}

void RawImage::PopulateMesh(UiMesh& mesh, const GraphicContext&) {
    Rect area = rect();
    if (area.width <= 0 || area.height <= 0) return;
    mesh.AddRect(area, uvRect, color_);
}

}  // namespace stage
