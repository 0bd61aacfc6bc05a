// SynchronizablePlugins — a particle object's registry of the beat effects that follow the
// editor's beat and simulation controls. Fifteen lists, one per effect class; they start
// with what the template lists and only ever grow (attachers append). The registry holds
// weak references: the effects belong to their objects, and a gone one reads empty.
#pragma once

#include <vector>

#include "engine/core/stage.h"

class SynchronizeParticle;
class SynchronizeColor;
class SynchronizeFlare;
class SynchronizeImageFill;
class SynchronizeLight;
class SynchronizeParticleNoice;
class SynchronizeParticleSize;
class SynchronizeGrayscaleToneMode;
class SynchronizeParticleSpwamedSize;
class SynchronizePosition;
class SynchronizeRotation;
class SynchronizeScale;
class SynchronizeUiEffectToneMode;
class SynchronizeUIGradient;
class SynchronizeVibration;

struct SynchronizablePlugins {
    std::vector<stage::Ref<SynchronizeParticle>> _SynchronizeParticle;
    std::vector<stage::Ref<SynchronizeColor>> _SynchronizeColors;
    std::vector<stage::Ref<SynchronizeFlare>> _SynchronizeFlare;
    std::vector<stage::Ref<SynchronizeImageFill>> _SynchronizeImageFill;
    std::vector<stage::Ref<SynchronizeLight>> _SynchronizeLight;
    std::vector<stage::Ref<SynchronizeParticleNoice>> _SynchronizeParticleNoice;
    std::vector<stage::Ref<SynchronizeParticleSize>> _SynchronizeParticleSize;
    std::vector<stage::Ref<SynchronizeGrayscaleToneMode>> _SynchronizeGrayscaleToneMode;
    std::vector<stage::Ref<SynchronizeParticleSpwamedSize>> _SynchronizeParticleSpwamedSize;
    std::vector<stage::Ref<SynchronizePosition>> _SynchronizePosition;
    std::vector<stage::Ref<SynchronizeRotation>> _SynchronizeRotation;
    std::vector<stage::Ref<SynchronizeScale>> _SynchronizeScale;
    std::vector<stage::Ref<SynchronizeUiEffectToneMode>> _SynchronizeUiEffectToneMode;
    std::vector<stage::Ref<SynchronizeUIGradient>> _SynchronizeUIGradient;
    std::vector<stage::Ref<SynchronizeVibration>> _SynchronizeVibration;
};
