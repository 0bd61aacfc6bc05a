// Bundles: the bytes of a bundle file (a zip archive that came from outside) checked and
// unpacked in memory, its manifest read, and every template and asset it holds loaded, with
// every engine and app component registered.
//
// Bad bundles and templates throw ContentError; any other exception escaping (libFuzzer
// reports it as a crash), or a crash, is a bug. Other entries that fail are logged and skipped.
#include <memory>

#include "engine/content/bundle.h"
#include "engine/content/content_error.h"
#include "engine/core/stage.h"
#include "fuzz/fuzz_support.h"

namespace {

// Small enough that a few kilobytes of input cannot make the fuzzer spend its memory on one
// entry, large enough for every seed.
stage::ZipLimits FuzzLimits() {
    stage::ZipLimits limits;
    limits.maxEntries = 256;
    limits.maxEntryBytes = 4u << 20;
    limits.maxTotalBytes = 16u << 20;
    return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pulsereel::fuzz::QuietProcess();
    static stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30),
                                stage::EngineOptions{1});
    // Paths a bundle lacks are asked of the application's content: here, of nothing.
    static const bool noMainContent = [] {
        engine.Service<stage::AssetDatabase>().UseSource(
            std::make_shared<pulsereel::fuzz::MemorySource>(std::map<std::string, std::string>{}));
        return true;
    }();
    (void)noMainContent;
    std::string bytes(pulsereel::fuzz::AsText(data, size));
    std::shared_ptr<stage::Bundle> bundle;
    try {
        bundle = stage::Bundle::FromBytes(bytes, "fuzz.bundle", FuzzLimits());
    } catch (const stage::ContentError&) {
        return 0;
    }
    for (const std::string& name : bundle->templateNames()) {
        try {
            bundle->LoadTemplate(name);
        } catch (const stage::ContentError&) {
        }
    }
    bundle->LoadAllAssets<stage::Asset>();
    bundle->Unload(true);
    return 0;
}
