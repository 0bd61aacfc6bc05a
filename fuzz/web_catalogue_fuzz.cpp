// The web catalogue: the JSON list of downloadable template bundles the host app hands the
// core. Bad text throws std::invalid_argument; anything else escaping, or a crash, is a bug.
#include <stdexcept>

#include "fuzz/fuzz_support.h"
#include "src/shared/shared_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        ReadWebCatalogue(pulsereel::fuzz::AsText(data, size));
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
