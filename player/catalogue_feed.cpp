/*
 * Reads up to three text files named on the command line and posts their contents to the editor as
 * host messages. AddCatalogueFeedOptions binds the options; after parsing, WithCatalogueFeed reads
 * the files and wraps the per-frame callback. The wrapper holds its own copy of the texts, so no
 * file is opened while frames run.
 */
#include "player/catalogue_feed.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/engine.h"
#include "src/catalogue/static_json_file_loader.h"

namespace pulsereel {

namespace {

// `option` only serves the error message. An empty file gives an empty string, for which the feed
// later posts no message.
std::string ReadText(const std::string& option, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error(option + " " + path + ": cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

// The fields are bound by reference, so `options` has to outlive the parsing.
void AddCatalogueFeedOptions(CLI::App& app, CatalogueFeedOptions& options) {
    app.add_option("--user-data", options.userData,
                   "Send this user data file (JSON) to the editor, as the host app does");
    app.add_option("--particle-catalogue", options.particleCatalogue,
                   "Send this particle web catalogue (a JSON list of bundles) to the editor");
    app.add_option("--transition-catalogue", options.transitionCatalogue,
                   "Send this transition web catalogue (a JSON list of bundles) to the editor");
}

std::function<void(int)> WithCatalogueFeed(const CatalogueFeedOptions& options,
                                           std::function<void(int)> afterFrame) {
    if (!options.any()) return afterFrame;
    struct Texts {
        std::string userData, particles, transitions;
    } texts;
    if (!options.userData.empty()) texts.userData = ReadText("--user-data", options.userData);
    if (!options.particleCatalogue.empty())
        texts.particles = ReadText("--particle-catalogue", options.particleCatalogue);
    if (!options.transitionCatalogue.empty())
        texts.transitions = ReadText("--transition-catalogue", options.transitionCatalogue);

    return [texts, afterFrame](int frame) {
        // The wrapped callback runs first, so on frame 1 it is done before the sample feed is
        // stopped and the messages are posted.
        if (afterFrame) afterFrame(frame);
        if (frame != 1) return;
        // After the first frame every component of the editor has started.
        if (StaticJsonFileLoader* sample = StaticJsonFileLoader::instance.Get())
            sample->StopAllTasks();
        // Looked up when the frame runs, so wrapping the callback needs no engine yet.
        stage::Engine& engine = stage::Engine::Current();
        // The catalogues go first, so that the user data can select their entries.
        if (!texts.particles.empty())
            engine.PostHostMessage("ButtonGenerator", "GenerateParticle", texts.particles);
        if (!texts.transitions.empty())
            engine.PostHostMessage("TransactionManager", "GenerateParticleButtons",
                                   texts.transitions);
        if (!texts.userData.empty())
            engine.PostHostMessage("ButtonGenerator", "OnLoadUserData", texts.userData);
    };
}

}  // namespace pulsereel
