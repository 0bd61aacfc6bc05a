/*
 * Turns a particle system's live particles into quads facing the camera and hands them to the
 * batcher in a single call. Draw derives the view from the camera, BuildQuads fills the vertex
 * scratch for that view, and material() supplies the private material only once there is something
 * to draw. Vertices are rebuilt on each draw, while the index scratch depends on nothing but quad
 * numbers and so is kept and extended.
 */
#include "engine/fx/particle_system_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"

namespace stage {

STAGE_REGISTER(ParticleSystemRenderer) {
    type.Field("material", &ParticleSystemRenderer::sharedMaterial)
        .Field("sortingOrder", &ParticleSystemRenderer::sortingOrder_)
        .Field("minParticleSize", &ParticleSystemRenderer::minParticleSize)
        .Field("maxParticleSize", &ParticleSystemRenderer::maxParticleSize);
}

namespace {
// Radians per degree: particle rotations are in degrees, while std::cos and std::sin take radians.
constexpr float kDegrees = 3.14159265358979f / 180.0f;
const char* const kDefaultShader = "Mobile/Particles/Alpha Blended";
}  // namespace

ParticleView ParticleView::Of(const Camera& camera) {
    ParticleView view;
    Quaternion turn = camera.transform().rotation();
    view.right = turn * Vector3{1, 0, 0};
    view.up = turn * Vector3{0, 1, 0};
    // orthographicSize counts as half the view's height, so a value of 5 gives a view 10 units
    // high.
    view.viewHeight = 2 * camera.orthographicSize;
    return view;
}

Material& ParticleSystemRenderer::material() {
    Material* shared = sharedMaterial.Get();
    ObjectId source = shared ? shared->id() : ObjectId{};
    // Compared by id, with an empty id standing for no shared material, so going from one to none
    // or back also counts as a replacement. Testing own_.material first tells a copy made without
    // a shared material from one not made yet.
    if (own_.material && source == own_.source) return *own_.material;

    std::shared_ptr<Material> base;
    if (shared) {
        base = shared->Clone();
    } else {
        base = Material::WithShader(kDefaultShader, "Default-Particle");
        // Thrown before own_ is touched, so a failed call leaves the previous material and source
        // in place and the next call tries again.
        if (!base)
            throw std::logic_error("ParticleSystemRenderer: no shader named " +
                                   std::string(kDefaultShader));
    }
    if (own_.material) {
        // The shared material was replaced. The own material stays the same object, re-based
        // on the new one, so whoever holds it (a colour driver) keeps driving this renderer,
        // and the tint set on it is kept rather than reset to the new material's.
        std::optional<Color> tint;
        // Has to be read before RebaseOn, which brings in the new material's values.
        if (own_.material->HasProperty("_TintColor")) tint = own_.material->GetColor("_TintColor");
        own_.material->RebaseOn(*base);
        if (tint) own_.material->SetColor("_TintColor", *tint);
    } else {
        own_.material = std::move(base);
    }
    // Particle shaders multiply by the tint, so a material without one must not draw
    // black (or nothing at all).
    if (!own_.material->HasProperty("_TintColor"))
        own_.material->SetColor("_TintColor", Color::white());
    own_.source = source;
    return *own_.material;
}

std::size_t ParticleSystemRenderer::BuildQuads(const ParticleView& view, std::vector<Vertex>& out) {
    ParticleSystem* system = GetComponent<ParticleSystem>();
    if (!system || system->particleCount() == 0) return 0;
    const bool local = system->main.simulationSpace == SimulationSpace::Local;
    const Matrix4x4 toWorld = transform().localToWorldMatrix();
    const Vector3 scale = transform().lossyScale();
    // Absolute, so a mirrored object (negative scale) still gives positive widths. The scale
    // applies in both simulation spaces, whereas only local positions go through toWorld.
    const float scaleX = std::fabs(scale.x), scaleY = std::fabs(scale.y);
    const float minSize = std::max(0.0f, minParticleSize) * view.viewHeight;
    // Never below minSize, so the minimum wins if the two limits cross. With a view 10 high and
    // maxParticleSize 0.5 the limit is 5 units, and an 8 by 4 particle is scaled by 5/8 to 5 by
    // 2.5.
    const float maxSize = std::max(minSize, maxParticleSize * view.viewHeight);

    const TextureSheetAnimationModule& sheet = system->textureSheetAnimation;
    // At least 1, because the tile arithmetic below divides by both counts.
    const int columns = std::max(1, sheet.numTilesX);
    const int rows = std::max(1, sheet.numTilesY);

    out.reserve(out.size() + system->particleCount() * 4);
    std::size_t quads = 0;
    for (const Particle& p : system->particles()) {
        Vector3 center = local ? toWorld.MultiplyPoint(p.position) : p.position;
        Vector3 size = system->CurrentSize(p);
        float width = std::fabs(size.x) * scaleX;
        float height = std::fabs(size.y) * scaleY;
        float larger = std::max(width, height);
        if (larger < minSize) {
            // Held at the minimum on screen; a particle of no size at all becomes a square.
            if (larger > 0) {
                width *= minSize / larger;
                height *= minSize / larger;
            } else {
                width = height = minSize;
            }
        } else if (larger > maxSize && larger > 0) {
            width *= maxSize / larger;
            height *= maxSize / larger;
        }
        // Drops quads without area, including a particle that is flat along one axis: scaling it
        // to the minimum multiplies its zero side and leaves it zero. The returned count can
        // therefore be lower than particleCount().
        if (width <= 0 || height <= 0) continue;

        float angle = p.rotation * kDegrees;
        float c = std::cos(angle), s = std::sin(angle);
        // Half axes turned within the view plane. At 90 degrees halfRight points along view.up and
        // halfUp against view.right, a counter-clockwise turn on screen.
        Vector3 halfRight = (view.right * c + view.up * s) * (width * 0.5f);
        Vector3 halfUp = (view.up * c - view.right * s) * (height * 0.5f);

        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        if (sheet.enabled) {
            // Tiles are numbered row by row from the top, while v grows upwards. With 4 columns
            // and 2 rows, tile 5 is column 1 of the lower row: u runs from 0.25 to 0.5 and v from
            // 0 to 0.5.
            int tile = system->CurrentTile(p);
            int column = tile % columns;
            int rowFromTop = tile / columns;
            u0 = static_cast<float>(column) / columns;
            u1 = static_cast<float>(column + 1) / columns;
            v1 = 1.0f - static_cast<float>(rowFromTop) / rows;
            v0 = 1.0f - static_cast<float>(rowFromTop + 1) / rows;
        }
        Color color = system->CurrentColor(p);
        auto corner = [&](Vector3 at, float u, float v) {
            Vertex vertex;
            vertex.x = at.x;
            vertex.y = at.y;
            vertex.z = at.z;
            vertex.u = u;
            vertex.v = v;
            vertex.r = color.r;
            vertex.g = color.g;
            vertex.b = color.b;
            vertex.a = color.a;
            out.push_back(vertex);
        };
        // Draw's index pattern relies on this order around the quad: 0, 1, 2 and 0, 2, 3 split it
        // along the diagonal from bottom left to top right.
        corner(center - halfRight - halfUp, u0, v0);
        corner(center - halfRight + halfUp, u0, v1);
        corner(center + halfRight + halfUp, u1, v1);
        corner(center + halfRight - halfUp, u1, v0);
        ++quads;
    }
    return quads;
}

void ParticleSystemRenderer::Draw(DrawContext& context) {
    ParticleView view = context.camera ? ParticleView::Of(*context.camera) : ParticleView{};
    vertices_.clear();
    std::size_t quads = BuildQuads(view, vertices_);
    if (quads == 0) return;
    // Extends the list only when it is too short for this draw. The third quad starts at size 12,
    // so its base is 12 / 6 * 4 = 8 and its indices are 8, 9, 10, 8, 10, 11.
    while (indices_.size() < quads * 6) {
        auto base = static_cast<std::uint32_t>(indices_.size() / 6 * 4);
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
    }
    Material& own = material();
    DrawState state;
    state.shader = own.shader().get();
    state.material = &own;
    if (auto texture = own.mainTexture()) state.texture = texture->glTexture();
    state.matrix = context.viewProjection;
    // The index count comes from quads, not from indices_.size(), which may still cover an
    // earlier, larger draw.
    context.batcher.Add(state, vertices_.data(), vertices_.size(), indices_.data(), quads * 6);
}

}  // namespace stage
