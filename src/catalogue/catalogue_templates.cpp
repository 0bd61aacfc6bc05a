/*
 * Registers both settings types with the fields that content may set, and notifies a listener when
 * a transition entry's selected flag changes.
 */
#include "src/catalogue/catalogue_templates.h"

namespace {

// The constant exists for its initializer, which registers the types during static initialization.
[[maybe_unused]] const bool registered = [] {
    stage::RegisterSettingsType<ParticleEffectTemplate>("ParticleEffectTemplate")
        .Field("id", &ParticleEffectTemplate::templateId)
        .Field("prefab", &ParticleEffectTemplate::prefab)
        .Field("thumbnail", &ParticleEffectTemplate::thumbnail)
        .Field("Name", &ParticleEffectTemplate::Name)
        .Field("isNew", &ParticleEffectTemplate::isNew);
    stage::RegisterSettingsType<TransitionEffectTemplate>("TransitionEffectTemplate")
        .Field("id", &TransitionEffectTemplate::templateId)
        .Field("prefab", &TransitionEffectTemplate::prefab)
        .Field("thumbnail", &TransitionEffectTemplate::thumbnail)
        .Field("Name", &TransitionEffectTemplate::Name);
    return true;
}();

}  // namespace

void TransitionEffectTemplate::SetSelected(bool value) {
    if (value == _selected) return;
    // Stored before the callback, so a listener that reads Selected() sees the new value, and a
    // nested call with that value returns at once.
    _selected = value;
    if (selectedChanged) selectedChanged(value);
}
