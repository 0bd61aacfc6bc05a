#include "src/beat/synchronizable_plugins.h"

#include "engine/content/field_codecs.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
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

// Content may list effects in a registry and the colour effect's targets in arrays.
[[maybe_unused]] const bool registered = [] {
    auto& codecs = stage::FieldCodecs::Global();
    codecs.RegisterComponentRef<stage::Image>();
    codecs.RegisterComponentRef<stage::Text>();
    codecs.RegisterComponentRef<stage::ParticleSystem>();
    codecs.RegisterComponentRef<stage::Light>();

    codecs.RegisterComponentRef<SynchronizeParticle>();
    codecs.RegisterComponentRef<SynchronizeColor>();
    codecs.RegisterComponentRef<SynchronizeFlare>();
    codecs.RegisterComponentRef<SynchronizeImageFill>();
    codecs.RegisterComponentRef<SynchronizeLight>();
    codecs.RegisterComponentRef<SynchronizeParticleNoice>();
    codecs.RegisterComponentRef<SynchronizeParticleSize>();
    codecs.RegisterComponentRef<SynchronizeGrayscaleToneMode>();
    codecs.RegisterComponentRef<SynchronizeParticleSpwamedSize>();
    codecs.RegisterComponentRef<SynchronizePosition>();
    codecs.RegisterComponentRef<SynchronizeRotation>();
    codecs.RegisterComponentRef<SynchronizeScale>();
    codecs.RegisterComponentRef<SynchronizeUiEffectToneMode>();
    codecs.RegisterComponentRef<SynchronizeUIGradient>();
    codecs.RegisterComponentRef<SynchronizeVibration>();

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
    return true;
}();

}  // namespace
