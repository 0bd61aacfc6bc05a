/*
 * Registers the holder with the engine, exposing its registry as a field.
 */
#include "src/beat/synchronizable_plugins_holder.h"

STAGE_REGISTER(SynchronizablePluginsHolder) {
    type.Field("AllUsedSynchronizablePlugins",
               &SynchronizablePluginsHolder::AllUsedSynchronizablePlugins);
}
