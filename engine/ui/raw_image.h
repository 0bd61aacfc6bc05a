// stage — RawImage: any texture (a render texture, a downloaded picture) shown in a rect.
//
// Draws the `uvRect` part of its texture over the whole rect, tinted by its colour; no
// texture draws the colour alone. The slideshow's previews are raw images showing the
// projector camera's render texture. Main thread.
#pragma once

#include "engine/core/rect.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace stage {

class RawImage : public Graphic {
    STAGE_COMPONENT(RawImage, Graphic)

  public:
    Rect uvRect{0, 0, 1, 1};

    Ref<Texture> texture() const { return texture_; }
    void SetTexture(Ref<Texture> texture) { texture_ = texture; }
    template <class T>
    void SetTexture(const std::shared_ptr<T>& texture) {
        texture_ = Ref<Texture>(texture.get());
    }

    Texture* mainTexture() const override { return texture_.Get(); }
    void PopulateMesh(UiMesh& mesh, const GraphicContext& context) override;

  private:
    Ref<Texture> texture_;
};

}  // namespace stage
