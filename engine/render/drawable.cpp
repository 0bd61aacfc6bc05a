/*
 * Adds a drawable to the RenderSystem when enabled and removes it when disabled, unless the system
 * is gone.
 */
#include "engine/render/drawable.h"

#include "engine/core/engine.h"
#include "engine/render/render_system.h"

namespace stage {

STAGE_REGISTER(Drawable) {}

void Drawable::OnEnable() {
    Engine::Current().Service<RenderSystem>().AddDrawable(*this);
}

void Drawable::OnDisable() {
    if (auto* system = RenderSystem::Find()) system->RemoveDrawable(*this);
}

}  // namespace stage
