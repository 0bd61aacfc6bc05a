// User data: the JSON record the host app hands the core with the user's song, photos,
// canvas mode and effect choices. Bad text throws std::invalid_argument; anything else
// escaping, or a crash, is a bug.
#include <stdexcept>

#include "fuzz/fuzz_support.h"
#include "src/shared/shared_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        ReadThemeData(pulsereel::fuzz::AsText(data, size));
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
