// stage — ParticleSystemRenderer: draws the particles of the ParticleSystem beside it.
//
// Each live particle becomes a quad facing the camera (the camera's right and up axes),
// turned by the particle's rotation, sized by its current size and tinted by its current
// colour, then drawn through the renderer's batch with this renderer's own material. The
// shader multiplies the material's "_TintColor" in (see engine/render/shader.h), so changing
// the own material's tint recolours these particles and nobody else's.
//
// Own material: sharedMaterial is the material content names, shared with every renderer
// that names it. material() returns a private copy made on first use; drawing uses that copy.
// When the shared one is replaced, the copy stays the same object (handles to it stay valid)
// and takes the new shared material's shader and values, keeping the tint set on it. Without a
// shared material the copy is of "Mobile/Particles/Alpha Blended". A copy of the component copies
// its own material too.
//
// minParticleSize and maxParticleSize are fractions of the view's height: a particle that
// would come out smaller (or larger) on screen is drawn at that size, keeping its shape.
// Drawn in world space by every camera that sees the object's layer, ordered among other
// drawables by sortingOrder. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/per_instance.h"
#include "engine/core/ref.h"
#include "engine/render/draw_batcher.h"
#include "engine/render/drawable.h"
#include "engine/render/material.h"

namespace stage {

class ParticleSystem;

// What quads need to know about the view they face.
struct ParticleView {
    Vector3 right{1, 0, 0};
    Vector3 up{0, 1, 0};
    float viewHeight = 10;  // world units from the bottom of the view to its top

    static ParticleView Of(const Camera& camera);
};

class ParticleSystemRenderer : public Drawable {
    STAGE_COMPONENT(ParticleSystemRenderer, Drawable)

  public:
    ParticleSystemRenderer() = default;
    ParticleSystemRenderer& operator=(const ParticleSystemRenderer&) = delete;

    Ref<Material> sharedMaterial;
    float minParticleSize = 0;     // fraction of the view height
    float maxParticleSize = 0.5f;  // fraction of the view height

    // This renderer's own material (made on first use; see above).
    Material& material();
    // The own material if it has been made, else null.
    Material* ownMaterialIfMade() const { return own_.material.get(); }

    void SetSortingOrder(int order) { sortingOrder_ = order; }
    int sortingOrder() const override { return sortingOrder_; }
    DrawableSpace space() const override { return DrawableSpace::World; }
    void Draw(DrawContext& context) override;

    // Appends four vertices per live particle (bottom-left, top-left, top-right,
    // bottom-right) in world space, in the system's particle order; returns the quads added.
    std::size_t BuildQuads(const ParticleView& view, std::vector<Vertex>& vertices);

  private:
    // The own material and the shared one it was made from. A copy of the renderer gets a
    // copy of the material, so that what was set on it (a tint) is kept but not shared.
    struct OwnMaterial {
        std::shared_ptr<Material> material;
        ObjectId source;
        OwnMaterial() = default;
        OwnMaterial(const OwnMaterial& other)
            : material(other.material ? other.material->Clone() : nullptr), source(other.source) {}
        OwnMaterial& operator=(const OwnMaterial&) = delete;
    };

    int sortingOrder_ = 0;
    OwnMaterial own_;
    // Scratch for Draw, refilled each time.
    PerInstance<std::vector<Vertex>> vertices_;
    PerInstance<std::vector<std::uint32_t>> indices_;
};

}  // namespace stage
