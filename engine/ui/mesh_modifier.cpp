#include "engine/ui/mesh_modifier.h"

namespace stage {

STAGE_REGISTER(MeshModifier) {}

}  // namespace stage
