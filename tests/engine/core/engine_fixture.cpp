/*
 * Registers Recorder's field and operations under the names that messages and invocations use.
 */
#include "engine_fixture.h"

namespace stage::testing {

STAGE_REGISTER(Recorder) {
    type.Field("label", &Recorder::label)
        .Operation("Ping", &Recorder::Ping)
        .Operation("Say", &Recorder::Say);
}

}  // namespace stage::testing
