// Content JSON: one content file of any kind (scene, template, settings asset, material,
// animator controller, sprite sheet, font, ...) read as the asset database reads it, with
// every engine and app component registered. The file may name other assets; they are not
// there, which the readers must report like any other problem.
//
// Reading content either succeeds or throws ContentError; any other exception escaping (it
// reaches libFuzzer, which reports it as a crash), or a crash, is a bug.
#include <memory>

#include "engine/content/asset_database.h"
#include "engine/content/content_error.h"
#include "engine/content/content_scene_loader.h"
#include "engine/core/stage.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr const char* kPath = "fuzz.json";

bool IsScene(const stage::Json& document) {
    return document.is_object() && document.contains("kind") && document["kind"] == "scene";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pulsereel::fuzz::QuietProcess();
    static stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30),
                                stage::EngineOptions{1});
    std::string text(pulsereel::fuzz::AsText(data, size));
    auto source = std::make_shared<pulsereel::fuzz::MemorySource>(
        std::map<std::string, std::string>{{kPath, text}});
    stage::AssetDatabase database(source);
    try {
        stage::Json document = stage::ParseJson(text, kPath);
        if (IsScene(document)) {
            stage::ContentSceneLoader loader(database);
            loader.BuildFromDocument(document, kPath);
        } else {
            database.LoadParsed(kPath, document);
        }
    } catch (const stage::ContentError&) {
        // A refusal with a message is the expected answer to bad content.
    }
    return 0;
}
