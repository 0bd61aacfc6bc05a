#include "src/slideshow/particle_effect_data.h"

STAGE_REGISTER(ParticleEffectData) {
    type.Field("AllUsedSynchronizablePlugins", &ParticleEffectData::AllUsedSynchronizablePlugins);
}
