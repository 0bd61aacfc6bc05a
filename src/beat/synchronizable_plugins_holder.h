// SynchronizablePluginsHolder — the component of a particle object that holds its registry of
// beat effects, `AllUsedSynchronizablePlugins`, as the effects' attachers see it: an attacher
// appends its effect to the registry and tells the holder (EffectRegistered), so that the new
// effect takes the editor's settings at once. ParticleEffectData, the root of every particle
// object, is the holder the content uses. Main thread.
#pragma once

#include "engine/core/stage.h"
#include "src/beat/synchronizable_plugins.h"

class SynchronizablePluginsHolder : public stage::Component {
    STAGE_COMPONENT(SynchronizablePluginsHolder, stage::Component)

  public:
    SynchronizablePlugins AllUsedSynchronizablePlugins;

    // An attacher has entered an effect in the registry.
    virtual void EffectRegistered() {}
};
