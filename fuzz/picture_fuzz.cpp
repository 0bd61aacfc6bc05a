// Pictures: the bytes of a photo (JPEG or PNG, known by signature) through the photo loader,
// as a download or a picked file reaches it. The loader never throws: a bad picture comes
// back without a bitmap and with a reason. A crash is a bug.
#include <span>

#include "engine/media/photo_loader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pulsereel::fuzz::QuietProcess();
    // The size the editor asks for; DCT scaling and the area downscale both run for it.
    stage::PhotoLoadOptions options;
    options.maxSize = 256;
    stage::PhotoLoader::LoadMemory(std::span<const std::uint8_t>(data, size), "fuzz input",
                                   options);
    return 0;
}
