// User data: the JSON record the host app hands the core with the user's song, photos,
// canvas mode and effect choices. Bad text throws std::invalid_argument; anything else
// escaping, or a crash, is a bug.
#include <stdexcept>

#include "fuzz/fuzz_support.h"
#include "src/catalogue/sample_paths.h"
#include "src/shared/shared_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = pulsereel::fuzz::AsText(data, size);
    try {
        ReadThemeData(text);
    } catch (const std::invalid_argument&) {
    }
    // The samples' paths are rewritten into the content folder before the user data goes on:
    // parsed and written back, so a document too deep for the writer would crash here.
    samplepaths::UserDataInFolder(std::string(text), "/content");
    return 0;
}
