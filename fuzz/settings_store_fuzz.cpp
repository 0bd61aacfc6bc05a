// Stored settings: the bytes of a settings database file, as a previous run (or a damaged
// disk) left it, opened by the store, read under the keys the seeds use, written and read
// back. Nothing here may throw: a damaged file is moved aside and replaced. A crash or an
// escaping exception is a bug.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/store/settings_store.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pulsereel::fuzz::QuietProcess();
    const std::filesystem::path folder = pulsereel::fuzz::ScratchFolder() / "store";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "settings.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        stage::SettingsStore store(file);
        for (const char* key : {"count", "volume", "name", "missing"}) {
            store.HasKey(key);
            store.GetInt(key, -1);
            store.GetFloat(key, -1);
            store.GetString(key, "default");
        }
        store.SetString("name", "written");
        store.SetInt("count", 7);
        store.GetString("name");
        store.DeleteKey("volume");
        store.GetFloat("volume");
        store.DeleteAll();
        store.HasKey("count");
    }
    return 0;
}
