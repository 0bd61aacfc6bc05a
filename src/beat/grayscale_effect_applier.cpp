/*
 * Gives a raw image a grayscale material at start, then feeds the effect value into the rendering
 * material late in each frame.
 */
#include "src/beat/grayscale_effect_applier.h"

#include "engine/content/resources.h"
#include "engine/ui/raw_image.h"

STAGE_REGISTER(GrayscaleEffectApplier) {
    type.Field("effect", &GrayscaleEffectApplier::effect);
}

namespace {

// The content's own material file wins; without one the engine's built-in material serves.
// A resource file of another kind gives no material.
std::shared_ptr<stage::Material> LoadGrayscaleMaterial() {
    if (stage::Resources::Locate(GrayscaleEffectApplier::kMaterialResource))
        return stage::Resources::Load<stage::Material>(GrayscaleEffectApplier::kMaterialResource);
    return stage::BuiltinMaterials::Find(GrayscaleEffectApplier::kMaterialResource);
}

}  // namespace

void GrayscaleEffectApplier::Start() {
    auto* image = GetComponent<stage::RawImage>();
    if (!image) return;
    // An image without its own material counts as having none, so it gets the grayscale one.
    stage::Material* current = image->hasOwnMaterial() ? image->material() : nullptr;
    if (!current || current->name() != "GrayscaleEffect") {
        // Kept in the member because a local shared_ptr would drop its hold at the end of the
        // block.
        loaded_ = LoadGrayscaleMaterial();
        image->SetMaterial(loaded_ ? stage::Ref<stage::Material>(loaded_.get())
                                   : stage::Ref<stage::Material>());
    }
    mat = image->material();
}

void GrayscaleEffectApplier::LateUpdate() {
    auto* image = GetComponent<stage::RawImage>();
    if (!image) return;
    // Fetched every frame, since the rendering material may differ from the one assigned.
    mat = image->materialForRendering();
    if (stage::Material* material = mat.Get()) material->SetFloat("_EffectAmount", effect);
}
