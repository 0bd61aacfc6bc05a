/*
 * Teaches the field codecs to read and write the registry record by field name, so a template can
 * list its effects in content. The work happens during static initialisation, with no call from
 * elsewhere. The record's header only forward-declares the effect classes; their full definitions
 * are brought in here.
 */
#include "src/beat/synchronizable_plugins.h"

#include "engine/content/field_codecs.h"
#include "src/beat/synchronize_color.h"
#include "src/beat/synchronize_flare.h"
#include "src/beat/synchronize_grayscale_tone_mode.h"
#include "src/beat/synchronize_image_fill.h"
#include "src/beat/synchronize_light.h"
#include "src/beat/synchronize_particle.h"
#include "src/beat/synchronize_particle_noice.h"
#include "src/beat/synchronize_particle_size.h"
#include "src/beat/synchronize_particle_spwamed_size.h"
#include "src/beat/synchronize_position.h"
#include "src/beat/synchronize_rotation.h"
#include "src/beat/synchronize_scale.h"
#include "src/beat/synchronize_ui_effect_tone_mode.h"
#include "src/beat/synchronize_ui_gradient.h"
#include "src/beat/synchronize_vibration.h"

namespace {

// Content lists the effects in a record of references. The references and lists of them
// need no registration: every registered component class declares its handle types.
[[maybe_unused]] const bool registered = [] {
    // Bound by reference so the entries land in the shared instance and not in a copy.
    auto& codecs = stage::FieldCodecs::Global();
    // Each string is the key used in content and each member pointer fixes the list's type.
    // Renaming a member leaves its key alone, but changing a key cuts off content that uses the
    // old one. A new list needs its own line here as well as its member in the struct.
    codecs.RegisterRecord<SynchronizablePlugins>("SynchronizablePlugins")
        .Field("_SynchronizeParticle", &SynchronizablePlugins::_SynchronizeParticle)
        .Field("_SynchronizeColors", &SynchronizablePlugins::_SynchronizeColors)
        .Field("_SynchronizeFlare", &SynchronizablePlugins::_SynchronizeFlare)
        .Field("_SynchronizeImageFill", &SynchronizablePlugins::_SynchronizeImageFill)
        .Field("_SynchronizeLight", &SynchronizablePlugins::_SynchronizeLight)
        .Field("_SynchronizeParticleNoice", &SynchronizablePlugins::_SynchronizeParticleNoice)
        .Field("_SynchronizeParticleSize", &SynchronizablePlugins::_SynchronizeParticleSize)
        .Field("_SynchronizeGrayscaleToneMode",
               &SynchronizablePlugins::_SynchronizeGrayscaleToneMode)
        .Field("_SynchronizeParticleSpwamedSize",
               &SynchronizablePlugins::_SynchronizeParticleSpwamedSize)
        .Field("_SynchronizePosition", &SynchronizablePlugins::_SynchronizePosition)
        .Field("_SynchronizeRotation", &SynchronizablePlugins::_SynchronizeRotation)
        .Field("_SynchronizeScale", &SynchronizablePlugins::_SynchronizeScale)
        .Field("_SynchronizeUiEffectToneMode", &SynchronizablePlugins::_SynchronizeUiEffectToneMode)
        .Field("_SynchronizeUIGradient", &SynchronizablePlugins::_SynchronizeUIGradient)
        .Field("_SynchronizeVibration", &SynchronizablePlugins::_SynchronizeVibration);
    // The value itself is unused; it exists so that initialising the constant runs the lambda.
    return true;
}();

}  // namespace
