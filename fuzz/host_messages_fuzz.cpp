// Host messages: what the host app sends into the core (an object's name, an operation and
// an optional text), delivered to the shipped Splash scene — the scene that receives the
// host's messages — through the engine's inbox, with frames run between and after them so
// that whatever the messages start (dialogs, the launch wait, scene loads) runs too.
//
// Input: one message a line, "object<TAB>operation" or "object<TAB>operation<TAB>text".
// Each input gets a fresh engine and a fresh Splash scene, so a crash replays from its input
// alone. A message nothing can take is logged and dropped; a crash is a bug.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/content/asset_database.h"
#include "engine/content/content_scene_loader.h"
#include "engine/content/content_source.h"
#include "engine/core/stage.h"
#include "engine/platform/ad_networks.h"
#include "engine/platform/application.h"
#include "engine/platform/simulated_ad_network.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr double kFrame = 1.0 / 30;
// Enough game time after the last message for the launch wait (3 s) and an ad's latency.
constexpr int kFramesAfter = 150;
constexpr std::size_t kMaxMessages = 64;

struct Message {
    std::string object;
    std::string operation;
    std::string text;
    bool hasText = false;
};

bool ParseLine(const std::string& line, Message& message) {
    std::size_t first = line.find('\t');
    if (first == std::string::npos) return false;
    message.object = line.substr(0, first);
    std::size_t second = line.find('\t', first + 1);
    message.operation = line.substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    message.hasText = second != std::string::npos;
    if (message.hasText) message.text = line.substr(second + 1);
    return true;
}

// One input on a fresh engine; its services (the stored settings among them) go with it.
void PlayMessages(std::string_view text) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(kFrame), stage::EngineOptions{1});
    auto& database = engine.Service<stage::AssetDatabase>();
    database.UseSource(
        std::make_shared<stage::DirectorySource>(std::string(PULSEREEL_SOURCE_DIR) + "/content"));
    for (const char* name : {"google", "facebook"}) {
        auto network = std::make_shared<stage::SimulatedAdNetwork>(engine, name);
        network->settings().latencySeconds = 0.5;
        engine.Service<stage::AdNetworks>().Install(name, network);
    }
    stage::ContentSceneLoader loader(database);
    engine.scenes().SetLoader(&loader);
    engine.scenes().LoadScene("Splash");
    engine.RunFrame();

    std::istringstream lines{std::string(text)};
    std::string line;
    std::size_t count = 0;
    while (count < kMaxMessages && std::getline(lines, line)) {
        Message message;
        if (!ParseLine(line, message)) continue;
        if (message.hasText) {
            engine.PostHostMessage(message.object, message.operation, message.text);
        } else {
            engine.PostHostMessage(message.object, message.operation);
        }
        engine.RunFrame();
        ++count;
    }
    for (int i = 0; i < kFramesAfter; ++i) engine.RunFrame();

    engine.scenes().SetLoader(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pulsereel::fuzz::QuietProcess();
    PlayMessages(pulsereel::fuzz::AsText(data, size));
    // What the scene stored must not leak into the next input; its store closed with the
    // engine.
    std::filesystem::remove_all(stage::Application::persistentDataPath());
    return 0;
}
