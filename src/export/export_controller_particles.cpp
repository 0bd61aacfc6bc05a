// ExportController::ApplyPaticlesSettings and ApplySimulationSettings: the editor's beat and
// simulation sliders reaching a particle object's effects through its registry.
#include <cmath>
#include <exception>

#include "src/beat/synchronize_color.h"
#include "src/beat/synchronize_flare.h"
#include "src/beat/synchronize_grayscale_tone_mode.h"
#include "src/beat/synchronize_image_fill.h"
#include "src/beat/synchronize_light.h"
#include "src/beat/synchronize_particle.h"
#include "src/beat/synchronize_particle_noice.h"
#include "src/beat/synchronize_particle_size.h"
#include "src/beat/synchronize_position.h"
#include "src/beat/synchronize_rotation.h"
#include "src/beat/synchronize_scale.h"
#include "src/beat/synchronize_ui_effect_tone_mode.h"
#include "src/beat/synchronize_ui_gradient.h"
#include "src/beat/synchronize_vibration.h"
#include "src/export/export_controller.h"

#include "src/shared/logger_helper.h"

namespace {

// `bias` of every entry that follows the editor; entries whose effect is gone are skipped.
template <class Effect>
void ApplyBias(const std::vector<stage::Ref<Effect>>& entries, float bias) {
    for (const stage::Ref<Effect>& entry : entries) {
        Effect* effect = entry.Get();
        if (effect && effect->_IsAffectedToUserSetting) effect->bias = bias;
    }
}

}  // namespace

void ExportController::ApplyPaticlesSettings(SynchronizablePlugins& currentParticle) {
    try {
        // The speed effects follow both sliders whether flagged or not. The write goes to the
        // first speed effect of the entry's object, as the sliders were tuned against.
        for (const stage::Ref<SynchronizeParticle>& entry : currentParticle._SynchronizeParticle) {
            SynchronizeParticle* listed = entry.Get();
            if (!listed) continue;
            SynchronizeParticle* effect = listed->GetComponent<SynchronizeParticle>();
            effect->bias = beatValue;
            // The record keeps the simulation slider's signed value; a particle system's speed
            // takes its magnitude, as the simulation slider itself writes it, so a value the
            // user never chose can never silence the particles (here or in the render scene).
            effect->max = std::fabs(simulationValue);
        }
        ApplyBias(currentParticle._SynchronizeParticleNoice, beatValue);
        ApplyBias(currentParticle._SynchronizeFlare, beatValue);
        ApplyBias(currentParticle._SynchronizeColors, beatValue);
        ApplyBias(currentParticle._SynchronizeImageFill, beatValue);
        ApplyBias(currentParticle._SynchronizeLight, beatValue);
        ApplyBias(currentParticle._SynchronizeScale, beatValue);
        ApplyBias(currentParticle._SynchronizeVibration, beatValue);
        ApplyBias(currentParticle._SynchronizeUiEffectToneMode, beatValue);
        ApplyBias(currentParticle._SynchronizeGrayscaleToneMode, beatValue);
        ApplyBias(currentParticle._SynchronizeRotation, beatValue);
        ApplyBias(currentParticle._SynchronizePosition, beatValue);
        ApplyBias(currentParticle._SynchronizeParticleSize, beatValue);
        ApplyBias(currentParticle._SynchronizeUIGradient, beatValue);
        // _SynchronizeParticleSpwamedSize is left as the template made it.
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an erorr on ApplyPaticlesSettings()") + e.what());
    }
}

void ExportController::ApplySimulationSettings(SynchronizablePlugins& currentParticle) {
    const float magnitude = std::fabs(simulationValue);
    for (const stage::Ref<SynchronizeParticle>& entry : currentParticle._SynchronizeParticle)
        if (SynchronizeParticle* effect = entry.Get())
            if (effect->_IsAffectedToUserSetting) effect->max = magnitude;
    for (const stage::Ref<SynchronizeParticleNoice>& entry :
         currentParticle._SynchronizeParticleNoice)
        if (SynchronizeParticleNoice* effect = entry.Get())
            if (effect->_IsAffectedToUserSetting) {
                effect->bias = magnitude;
                effect->_beatNoice = {magnitude, magnitude, magnitude};
            }
}

void ExportController::ApplyUserParticleSettings(SynchronizablePlugins& currentParticle) {
    if (beatValueChosen) ApplyPaticlesSettings(currentParticle);
    if (simulationValueChosen) ApplySimulationSettings(currentParticle);
}
