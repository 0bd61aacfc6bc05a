/*
 * Hands the settings stored on scene objects over to the beat effects. Each attacher follows one
 * pattern: Start calls Attach with a pointer to the SynchronizablePlugins member for its effect
 * and a function that writes the attacher's fields into that effect. The two sides name their
 * fields differently, so this is where they are matched, typically the beat value to max and the
 * rest value to min. Nothing here passes the settings on a second time, so a field changed after
 * Start does not reach the effect through this code.
 */
#include "src/beat/effect_attachers.h"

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

// None of the registrations below repeats these two names; they list only the fields particular to
// one effect.
STAGE_REGISTER(EffectAttacher) {
    type.Field("_IsAffectedToUserSetting", &EffectAttacher::_IsAffectedToUserSetting)
        .Field("_TemplateData", &EffectAttacher::_TemplateData);
}

STAGE_REGISTER(AddInSynchronizeColor) {
    type.Field("Beats", &AddInSynchronizeColor::Beats)
        .Field("UseWithoutSelf", &AddInSynchronizeColor::UseWithoutSelf)
        .Field("beatColors", &AddInSynchronizeColor::beatColors)
        .Field("restColor", &AddInSynchronizeColor::restColor)
        .Field("_ImageList", &AddInSynchronizeColor::_ImageList)
        .Field("_TextList", &AddInSynchronizeColor::_TextList)
        .Field("_ParticleSystem", &AddInSynchronizeColor::_ParticleSystem)
        .Field("_Lights", &AddInSynchronizeColor::_Lights);
}
void AddInSynchronizeColor::Start() {
    // The member pointer and the function's parameter type stand for the same effect, so change
    // them together. The function reads the attacher's fields through this when it is run.
    Attach(&SynchronizablePlugins::_SynchronizeColors, [&](SynchronizeColor& e) {
        // Beats is the threshold the effect compares with the published spectrum value. With the
        // scenes' multiplier of 35, Beats of 7 asks for a rise of more than 7 / 35 = 0.2 of the
        // song's bass level, and a higher number gives fewer beats.
        e.bias = Beats;
        // The two names say different things, but the flag is passed on unchanged: UseWithoutSelf
        // set to true turns on shouldChangeParticleMatColor.
        e.shouldChangeParticleMatColor = UseWithoutSelf;
        e.colors = beatColors;
        e.defaultColor = restColor;
        // The four targets are assigned even when they are empty, so whatever the effect held
        // there before is replaced and not added to.
        e._ImageList = _ImageList;
        e._TextList = _TextList;
        e._ParticleSystem = _ParticleSystem;
        e._Lights = _Lights;
    });
}

STAGE_REGISTER(AddInSynchronizeFlare) {
    type.Field("Beats", &AddInSynchronizeFlare::Beats)
        .Field("beatBrightness", &AddInSynchronizeFlare::beatBrightness)
        .Field("restBrightness", &AddInSynchronizeFlare::restBrightness);
}
void AddInSynchronizeFlare::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeFlare, [&](SynchronizeFlare& e) {
        e.bias = Beats;
        // max means the value on a beat and min the value at rest, not the larger and the smaller.
        // Nothing sorts them: beatBrightness 0.2 with restBrightness 1 gives max 0.2 and min 1,
        // which is how a scene asks for a dip on the beat.
        e.max = beatBrightness;
        e.min = restBrightness;
    });
}

STAGE_REGISTER(AddInSynchronizeGivenGrayscale) {
    type.Field("Beats", &AddInSynchronizeGivenGrayscale::Beats)
        .Field("BeatAmount", &AddInSynchronizeGivenGrayscale::BeatAmount)
        .Field("RestAmount", &AddInSynchronizeGivenGrayscale::RestAmount);
}
void AddInSynchronizeGivenGrayscale::Start() {
    // Has the same three settings as AddInSynchronizeUiEffectToneMode but a different template
    // member and effect type. A change to one does not carry over to the other.
    Attach(&SynchronizablePlugins::_SynchronizeGrayscaleToneMode,
           [&](SynchronizeGrayscaleToneMode& e) {
               e.bias = Beats;
               e.max = BeatAmount;
               e.min = RestAmount;
           });
}

STAGE_REGISTER(AddInSynchronizeImageFill) {
    type.Field("Beats", &AddInSynchronizeImageFill::Beats)
        .Field("BeatAmount", &AddInSynchronizeImageFill::BeatAmount)
        .Field("RestAmount", &AddInSynchronizeImageFill::RestAmount);
}
void AddInSynchronizeImageFill::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeImageFill, [&](SynchronizeImageFill& e) {
        e.bias = Beats;
        // The amounts are passed on without a clamp, so a value outside the range an image fill
        // can show reaches the effect as it was entered.
        e.max = BeatAmount;
        e.min = RestAmount;
    });
}

STAGE_REGISTER(AddInSynchronizeLight) {
    type.Field("Beats", &AddInSynchronizeLight::Beats)
        .Field("beatIntensity", &AddInSynchronizeLight::beatIntensity)
        .Field("restIntensity", &AddInSynchronizeLight::restIntensity);
}
void AddInSynchronizeLight::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeLight, [&](SynchronizeLight& e) {
        e.bias = Beats;
        // The intensities are handed over as plain values. They are not scaled by anything the
        // attacher's own object may carry.
        e.max = beatIntensity;
        e.min = restIntensity;
    });
}

STAGE_REGISTER(AddInSynchronizeParticle) {
    type.Field("Beats", &AddInSynchronizeParticle::Beats)
        .Field("beatSimulation", &AddInSynchronizeParticle::beatSimulation)
        .Field("restSimulation", &AddInSynchronizeParticle::restSimulation);
}
void AddInSynchronizeParticle::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeParticle, [&](SynchronizeParticle& e) {
        e.bias = Beats;
        // Both ends come from the scene, so a rest value left unset overwrites min with the
        // attacher's default instead of keeping the effect's own.
        e.max = beatSimulation;
        e.min = restSimulation;
    });
}

STAGE_REGISTER(AddInSynchronizeParticleNoice) {
    type.Field("Beats", &AddInSynchronizeParticleNoice::Beats)
        .Field("beatNoice", &AddInSynchronizeParticleNoice::beatNoice)
        .Field("restNoice", &AddInSynchronizeParticleNoice::restNoice)
        .Field("_beatNoice", &AddInSynchronizeParticleNoice::_beatNoice)
        .Field("_restNoice", &AddInSynchronizeParticleNoice::_restNoice);
}
void AddInSynchronizeParticleNoice::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeParticleNoice, [&](SynchronizeParticleNoice& e) {
        e.bias = Beats;
        // Two separate pairs are handed over, and their names differ only by the leading
        // underscore. The plain pair goes to max and min, the underscored pair to the fields of
        // the same name, so take care not to cross them when editing.
        e.max = beatNoice;
        e.min = restNoice;
        e._beatNoice = _beatNoice;
        e._restNoice = _restNoice;
    });
}

STAGE_REGISTER(AddInSynchronizeParticleSize) {
    type.Field("Beats", &AddInSynchronizeParticleSize::Beats)
        .Field("_SelectAxis", &AddInSynchronizeParticleSize::_SelectAxis)
        .Field("beatSize", &AddInSynchronizeParticleSize::beatSize)
        .Field("minValue", &AddInSynchronizeParticleSize::minValue);
}
void AddInSynchronizeParticleSize::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeParticleSize, [&](SynchronizeParticleSize& e) {
        e.bias = Beats;
        // The axis choice goes along with the two sizes, so one attacher drives one axis setting
        // with one pair of sizes.
        e.axis = _SelectAxis;
        e.max = beatSize;
        // minValue is the size at rest, the counterpart of beatSize, although its name does not
        // follow the beat and rest pattern used elsewhere.
        e.min = minValue;
    });
}

STAGE_REGISTER(AddInSynchronizePosition) {
    type.Field("Beats", &AddInSynchronizePosition::Beats)
        .Field("beatPos", &AddInSynchronizePosition::beatPos)
        .Field("restPos", &AddInSynchronizePosition::restPos);
}
void AddInSynchronizePosition::Start() {
    Attach(&SynchronizablePlugins::_SynchronizePosition, [&](SynchronizePosition& e) {
        e.bias = Beats;
        // The positions are passed on as entered; no offset from the object's current place is
        // added here.
        e.max = beatPos;
        e.min = restPos;
    });
}

STAGE_REGISTER(AddInSynchronizeRotation) {
    type.Field("Beats", &AddInSynchronizeRotation::Beats)
        .Field("beatSpeed", &AddInSynchronizeRotation::beatSpeed)
        .Field("restSpeed", &AddInSynchronizeRotation::restSpeed)
        .Field("ClockWise", &AddInSynchronizeRotation::ClockWise);
}
void AddInSynchronizeRotation::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeRotation, [&](SynchronizeRotation& e) {
        e.bias = Beats;
        // These are speeds, not angles: the direction is handed over separately in isInvertRotate.
        e.max = beatSpeed;
        e.min = restSpeed;
        e.isInvertRotate = ClockWise;
    });
}

STAGE_REGISTER(AddInSynchronizeScale) {
    type.Field("Beats", &AddInSynchronizeScale::Beats)
        .Field("beatScale", &AddInSynchronizeScale::beatScale)
        .Field("restScale", &AddInSynchronizeScale::restScale)
        .Field("_ScaleOnAxis", &AddInSynchronizeScale::_ScaleOnAxis);
}
void AddInSynchronizeScale::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeScale, [&](SynchronizeScale& e) {
        e.bias = Beats;
        e.max = beatScale;
        e.min = restScale;
        // Assigned with the scales because max and min alone do not tell the effect which axes to
        // change.
        e.axiss = _ScaleOnAxis;
    });
}

STAGE_REGISTER(AddInSynchronizeUIGradient) {
    // The member rotationType is registered under the name Type, the one key here that differs
    // from its member. Settings saved under Type would no longer find the field if the string were
    // changed to match.
    type.Field("Beats", &AddInSynchronizeUIGradient::Beats)
        .Field("IsSynchronizeOffset", &AddInSynchronizeUIGradient::IsSynchronizeOffset)
        .Field("IsSynchronizeVerticleHorizontalOffset",
               &AddInSynchronizeUIGradient::IsSynchronizeVerticleHorizontalOffset)
        .Field("IsSynchronizeRotation", &AddInSynchronizeUIGradient::IsSynchronizeRotation)
        .Field("IsSynchronizeTwoColor", &AddInSynchronizeUIGradient::IsSynchronizeTwoColor)
        .Field("IsSynchronizeFourColor", &AddInSynchronizeUIGradient::IsSynchronizeFourColor)
        .Field("beatOffset", &AddInSynchronizeUIGradient::beatOffset)
        .Field("restOffset", &AddInSynchronizeUIGradient::restOffset)
        .Field("VAndHBeatOffset", &AddInSynchronizeUIGradient::VAndHBeatOffset)
        .Field("VAndHRestOffset", &AddInSynchronizeUIGradient::VAndHRestOffset)
        .Field("Type", &AddInSynchronizeUIGradient::rotationType)
        .Field("beatRotation", &AddInSynchronizeUIGradient::beatRotation)
        .Field("restRotation", &AddInSynchronizeUIGradient::restRotation);
}
void AddInSynchronizeUIGradient::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeUIGradient, [&](SynchronizeUIGradient& e) {
        e.bias = Beats;
        // The five switches are independent: nothing here makes them exclude each other, so a
        // scene can turn on several at once. The two colour switches come without any colours from
        // this attacher.
        e.IsSynchronizeOffset = IsSynchronizeOffset;
        e.IsSynchronizeVerticleHorizontalOffset = IsSynchronizeVerticleHorizontalOffset;
        e.IsSynchronizeRotation = IsSynchronizeRotation;
        e.IsSynchronizeTwoColor = IsSynchronizeTwoColor;
        e.IsSynchronizeFourColor = IsSynchronizeFourColor;
        // The ranges are handed over even when their switch is off. The offset, the vertical and
        // horizontal offset and the rotation each have their own pair, so the effect can use them
        // side by side.
        e.maxGradiant = beatOffset;
        e.minGradiant = restOffset;
        e.maxVhOffset = VAndHBeatOffset;
        // minVgOffset is the partner of maxVhOffset despite the different spelling.
        e.minVgOffset = VAndHRestOffset;
        e.rotatinType = rotationType;
        e.gradiantRotateMax = beatRotation;
        e.gradiantRotateMin = restRotation;
    });
}

STAGE_REGISTER(AddInSynchronizeUiEffectToneMode) {
    type.Field("Beats", &AddInSynchronizeUiEffectToneMode::Beats)
        .Field("BeatAmount", &AddInSynchronizeUiEffectToneMode::BeatAmount)
        .Field("RestAmount", &AddInSynchronizeUiEffectToneMode::RestAmount);
}
void AddInSynchronizeUiEffectToneMode::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeUiEffectToneMode,
           [&](SynchronizeUiEffectToneMode& e) {
               // The threshold is set per attacher, so two effects in one scene can react to
               // different strengths of the same kick.
               e.bias = Beats;
               e.max = BeatAmount;
               e.min = RestAmount;
           });
}

STAGE_REGISTER(AddInSynchronizeVibration) {
    type.Field("Beat", &AddInSynchronizeVibration::Beat)
        .Field("beatVibration", &AddInSynchronizeVibration::beatVibration)
        .Field("restVibration", &AddInSynchronizeVibration::restVibration);
}
void AddInSynchronizeVibration::Start() {
    Attach(&SynchronizablePlugins::_SynchronizeVibration, [&](SynchronizeVibration& e) {
        // Strength on the beat and at rest, in the same order as the other pairs: beat to max,
        // rest to min.
        e.max = beatVibration;
        e.min = restVibration;
    });
}
