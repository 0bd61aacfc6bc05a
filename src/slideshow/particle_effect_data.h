// ParticleEffectData — the root component of a particle object (a particle template made
// live). It holds the object's registry of beat effects that the editor's controls reach;
// attachers inside the object append to it when they start.
#pragma once

#include "engine/core/stage.h"
#include "src/beat/synchronizable_plugins.h"

class ParticleEffectData : public stage::Component {
    STAGE_COMPONENT(ParticleEffectData, stage::Component)

  public:
    SynchronizablePlugins AllUsedSynchronizablePlugins;
};
