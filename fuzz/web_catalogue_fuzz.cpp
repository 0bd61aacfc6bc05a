// The web catalogue: the JSON list of downloadable template bundles the host app hands the
// core. Bad text throws std::invalid_argument; anything else escaping, or a crash, is a bug.
#include <stdexcept>

#include "fuzz/fuzz_support.h"
#include "src/catalogue/sample_paths.h"
#include "src/shared/shared_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = pulsereel::fuzz::AsText(data, size);
    try {
        ReadWebCatalogue(text);
    } catch (const std::invalid_argument&) {
    }
    // The samples' paths are rewritten into the content folder before the catalogue goes on:
    // parsed and written back, so a document too deep for the writer would crash here.
    samplepaths::CatalogueInFolder(std::string(text), "/content");
    return 0;
}
