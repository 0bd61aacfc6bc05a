// pulsereel — the desktop player.
//
// Subcommands register themselves (commands.h); main only wires them up and runs the one
// that was chosen. Without a subcommand the player runs a scene (scene_runner.h): the one
// named by --scene, the UI demo with --ui-demo, or else the app's "Splash" scene.
#include <CLI/CLI.hpp>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "engine/content/asset_database.h"
#include "engine/content/content_scene_loader.h"
#include "engine/content/content_source.h"
#include "player/ad_presenter.h"
#include "player/catalogue_feed.h"
#include "player/commands.h"
#include "player/content_folder.h"
#include "player/decimal_number.h"
#include "player/desktop_host_run.h"
#include "player/editor_preview.h"
#include "player/export_walkthrough.h"
#include "player/photo_flags.h"
#include "player/scene_runner.h"

namespace pulsereel {

std::vector<CommandSetup>& RegisteredCommands() {
    static std::vector<CommandSetup> commands;
    return commands;
}

CommandRegistration::CommandRegistration(CommandSetup setup) {
    RegisteredCommands().push_back(std::move(setup));
}

}  // namespace pulsereel

namespace {

// A command line the parser takes but that does not make a run: "pulsereel: " and the reason
// on stderr, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the flags of a scene run fill in.
struct SceneFlags {
    pulsereel::SceneRunOptions scene;
    bool uiDemo = false;
    std::string size;
    std::vector<std::string> taps;
    std::vector<std::string> hostMessages;
    stage::SimulatedAdSettings adSettings;
    std::string adFill = "fill";
    bool desktopHost = false;
    std::string videoFolder;
    std::string walkthrough;
    pulsereel::EditorPreviewOptions preview;
    pulsereel::CatalogueFeedOptions feed;
};

// What the desktop host hands the editor each time it opens, read from the files given.
struct HostFiles {
    std::optional<std::string> userData;
    std::optional<std::string> particleCatalogue;
    std::string transitionCatalogue;
};

using Subcommands = std::vector<std::pair<CLI::App*, pulsereel::CommandRun>>;

void LimitMallocArenas() {
#if defined(__GLIBC__)
    // An export runs some thirty threads (x264's, the compositor's bands, the decoders,
    // llvmpipe's); glibc would give each its own malloc arena, up to eight a CPU, each keeping
    // what its thread freed. Four arenas keep the export's peak about 30 MB lower (472 ->
    // 443 MB on fifteen CPUs) at no measured cost in speed.
    mallopt(M_ARENA_MAX, 4);
#endif
}

Subcommands AddSubcommands(CLI::App& app) {
    Subcommands commands;
    for (auto& setup : pulsereel::RegisteredCommands()) {
        std::size_t before = app.get_subcommands({}).size();
        pulsereel::CommandRun run = setup(app);
        auto subs = app.get_subcommands({});
        if (subs.size() > before) commands.emplace_back(subs.back(), std::move(run));
    }
    return commands;
}

void AddScreenFlags(CLI::App& app, SceneFlags& flags) {
    pulsereel::SceneRunOptions& scene = flags.scene;
    app.add_flag("--ui-demo", flags.uiDemo,
                 "Open the UI demo scene (buttons, toggle, slider, scroll row, animation)");
    app.add_option("--scene", scene.scene, "Open this scene of content/scenes/ instead");
    app.add_flag("--headless", scene.headless, "Run without a window on the fixed 1/30 s clock");
    app.add_option("--frames", scene.frames, "Run this many frames, then stop (needed headless)")
        ->transform(pulsereel::DecimalWholeNumber)
        ->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", scene.screenshot, "Save the screen as PNG after the last frame");
    app.add_option("--size", flags.size,
                   "The screen (headless) or window size, WIDTHxHEIGHT (default 540x960)");
    app.add_option("--tap", flags.taps,
                   "Tap NAME@FRAME (an object by name) or X,Y@FRAME (pixels from the top left)");
    app.add_option("--host-message", flags.hostMessages,
                   "Send OBJECT.OPERATION[=TEXT]@FRAME as the host app would "
                   "(CutToBeat.SetCutToBeat=true@90, AudioManager.SetSongStart=30@90)");
}

void AddAdFlags(CLI::App& app, SceneFlags& flags) {
    app.add_option("--ads", flags.adFill,
                   "How the simulated ad networks answer: fill, nofill or failure (default fill)")
        ->check(CLI::IsMember({"fill", "nofill", "failure"}));
    app.add_option("--ad-latency", flags.adSettings.latencySeconds,
                   "Seconds a simulated ad takes to load or fail (default 0.5)")
        ->transform(pulsereel::DecimalNumber)
        ->check(CLI::NonNegativeNumber);
    app.add_option(
           "--ad-close-after", flags.adSettings.autoCloseSeconds,
           "Seconds after which a shown full-screen ad closes itself (default: when closed)")
        ->transform(pulsereel::DecimalNumber)
        ->check(CLI::NonNegativeNumber);
}

void AddContentAndHostFlags(CLI::App& app, SceneFlags& flags) {
    app.add_option(
        "--content", flags.scene.content,
        "The content folder (default: $PULSEREEL_CONTENT, else the nearest content/ folder)");
    app.add_flag("--host", flags.desktopHost,
                 "Play the host app on the desktop: drop photos or a song onto the window, type "
                 "the text in the window; home ends the run");
    app.add_option(
        "--video-folder", flags.videoFolder,
        "With --host, the folder the host keeps the videos in (default ~/Videos/Pulsereel)");
    app.add_option("--export-walkthrough", flags.walkthrough,
                   "Development: with --host, tap through one export as a user would (the editor, "
                   "SD, Export, the render scene, the editor again), save a screenshot of each "
                   "stage into this folder and end the run");
}

void AddPreviewFlags(CLI::App& app, pulsereel::EditorPreviewOptions& preview) {
    pulsereel::AddPhotoFlags(app, preview.photos, "Development: the editor previews these. ");
    app.add_option("--transition", preview.transition,
                   "Development: with --photos, the transition templates/transitions/NAME.json");
    app.add_option("--length", preview.length,
                   "Development: with --photos, the video's total length in seconds")
        ->transform(pulsereel::DecimalNumber)
        ->check(CLI::PositiveNumber);
    app.add_option("--canvas", preview.canvas,
                   "Development: with --photos, the canvas shape P, S or L (default P)")
        ->check(CLI::IsMember({"P", "S", "L"}));
    app.add_option("--song", preview.song,
                   "Development: with --photos, a song file the editor's music player plays");
    app.add_option("--particle", preview.particle,
                   "Development: with --photos, the particle object templates/particles/NAME.json");
    app.add_option("--text", preview.text,
                   "Development: with --particle, the particle object's title");
}

void ReadScreenFlags(SceneFlags& flags) {
    try {
        if (!flags.size.empty())
            pulsereel::ParseSize(flags.size, flags.scene.width, flags.scene.height);
        for (const std::string& tap : flags.taps)
            flags.scene.taps.push_back(pulsereel::ParseTap(tap));
        for (const std::string& message : flags.hostMessages)
            flags.scene.hostMessages.push_back(pulsereel::ParseHostMessage(message));
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
}

// Fills in the scene to run; false when there is none (the help is then shown).
bool ChooseStartScene(SceneFlags& flags) {
    pulsereel::SceneRunOptions& scene = flags.scene;
    if (flags.uiDemo) scene.scene = "ui_demo";
    if (scene.scene.empty()) {
        // The app starts at its splash scene once the content has one. Content that is not
        // there is an error with its reason, not a reason to show the help; a broken scene
        // file is reported with its problems when the scene is built.
        try {
            stage::AssetDatabase database(std::make_shared<stage::DirectorySource>(
                pulsereel::ExistingContentFolder(scene.content)));
            if (stage::ContentSceneLoader(database).HasScene("Splash")) scene.scene = "Splash";
        } catch (const std::exception& e) {
            throw UsageError(e.what());
        }
    }
    return !scene.scene.empty();
}

void SetUpEditorPreview(SceneFlags& flags) {
    const pulsereel::EditorPreviewOptions& preview = flags.preview;
    if (!preview.photos.empty()) {
        if (flags.scene.scene != "MainMenu")
            throw UsageError("--photos previews the editor: use it with --scene MainMenu");
        if (!preview.text.empty() && preview.particle.empty())
            throw UsageError("--text is the title of the particle object: it goes with --particle");
        // After the first frame every component of the editor has started.
        flags.scene.afterFrame = [preview](int frame) {
            if (frame != 1) return;
            pulsereel::StopSampleFeed();  // the preview's photos are the ones to show
            pulsereel::StartEditorPreview(preview);
        };
    } else if (!preview.transition.empty() || preview.length > 0 || !preview.song.empty() ||
               !preview.particle.empty() || !preview.text.empty()) {
        throw UsageError("--transition, --length, --song, --particle and --text go with --photos");
    }
    if ((!flags.videoFolder.empty() || !flags.walkthrough.empty()) && !flags.desktopHost)
        throw UsageError("--video-folder and --export-walkthrough go with --host");
}

HostFiles ReadHostFiles(SceneFlags& flags) {
    HostFiles host;
    // With the desktop host, the user data is the host's: it hands it to the editor each time
    // the editor opens. A preview from --photos is the editor's own.
    if (flags.desktopHost && !flags.preview.photos.empty()) host.userData = std::string();
    // The host's catalogues too: it sends them with the user data.
    if (!flags.desktopHost) return host;
    auto read = [](const std::string& path) -> std::optional<std::string> {
        std::ifstream file(path, std::ios::binary);
        if (!file) return std::nullopt;
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    };
    pulsereel::CatalogueFeedOptions& feed = flags.feed;
    const std::pair<const char*, std::string*> files[] = {
        {"--user-data", &feed.userData},
        {"--particle-catalogue", &feed.particleCatalogue},
        {"--transition-catalogue", &feed.transitionCatalogue}};
    for (const auto& [option, path] : files) {
        if (path->empty()) continue;
        std::optional<std::string> text = read(*path);
        if (!text) throw UsageError(std::string(option) + " " + *path + ": cannot be read");
        if (path == &feed.userData) host.userData = *text;
        if (path == &feed.particleCatalogue) host.particleCatalogue = *text;
        if (path == &feed.transitionCatalogue) host.transitionCatalogue = *text;
        path->clear();
    }
    return host;
}

void AddCatalogueFeed(SceneFlags& flags) {
    try {
        flags.scene.afterFrame = pulsereel::WithCatalogueFeed(flags.feed, flags.scene.afterFrame);
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
}

// Runs the chosen scene with the simulated ad networks, and with --host the desktop host and
// its export walkthrough.
int RunSceneWithAds(SceneFlags& flags, HostFiles hostFiles) {
    static const std::map<std::string, stage::AdFill> fills{{"fill", stage::AdFill::Fill},
                                                            {"nofill", stage::AdFill::NoFill},
                                                            {"failure", stage::AdFill::Failure}};
    pulsereel::SceneRunOptions& scene = flags.scene;
    const bool desktopHost = flags.desktopHost;
    const std::string& walkthrough = flags.walkthrough;
    // The desktop's ad networks are simulated and draw their test ads with the UI.
    stage::SimulatedAdSettings adSettings = flags.adSettings;
    adSettings.banner = adSettings.interstitial = adSettings.rewarded = fills.at(flags.adFill);
    pulsereel::SimulatedAds ads;
    std::unique_ptr<pulsereel::DesktopHostRun> host;
    std::unique_ptr<pulsereel::ExportWalkthrough> walk;
    bool walkFinished = false;
    const std::string contentOption = scene.content;
    // A host run plays the phone, whose export records the song: headless, it mixes offline.
    scene.offlineSound = desktopHost;
    scene.prepare = [&, desktopHost, contentOption](stage::Engine& engine) {
        ads = pulsereel::InstallSimulatedAds(engine, adSettings);
        if (!desktopHost) return;
        pulsereel::DesktopHostOptions options;
        options.contentFolder = pulsereel::ExistingContentFolder(contentOption).string();
        options.videoFolder = flags.videoFolder;
        options.userData = hostFiles.userData;
        options.particleCatalogue = hostFiles.particleCatalogue;
        options.transitionCatalogue = hostFiles.transitionCatalogue;
        host = std::make_unique<pulsereel::DesktopHostRun>(engine, std::move(options));
        if (!walkthrough.empty())
            walk = std::make_unique<pulsereel::ExportWalkthrough>(
                engine, pulsereel::ExportWalkthroughOptions{
                            .screenshots = walkthrough,
                            .finishedVideo = [&host] { return host->lastVideo(); }});
    };
    if (!walkthrough.empty()) {
        scene.screenshotFor = [&walk](int) { return walk ? walk->ScreenshotWanted() : ""; };
        scene.afterFrame = [&walk, &host, &walkFinished, then = scene.afterFrame](int frame) {
            if (then) then(frame);
            if (!walk) return;
            walk->AfterFrame();
            walkFinished = walk->finished();
            if (walkFinished)
                std::printf(
                    "export walkthrough: %s (%.1f s of video recorded in %.1f s, %d frames "
                    "drawn)\n",
                    host->lastVideo().c_str(), walk->videoSeconds(), walk->recordingSeconds(),
                    walk->recordingFrames());
        };
    }
    // The networks hook into the engine's frame; they go before it does.
    scene.teardown = [&ads, &host, &walk] {
        walk.reset();
        host.reset();
        ads = {};
    };
    const int code = pulsereel::RunScene(scene);
    if (code == 0 && !walkthrough.empty() && !walkFinished) {
        std::cerr << "pulsereel: the export walkthrough did not finish within the run's frames\n";
        return 1;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    LimitMallocArenas();
    CLI::App app{"Pulsereel: beat-synced photo-to-video core, desktop player"};
    app.set_version_flag("--version", std::string("pulsereel ") + PULSEREEL_VERSION);
    app.require_subcommand(0, 1);
    const Subcommands commands = AddSubcommands(app);

    SceneFlags flags;
    AddScreenFlags(app, flags);
    AddAdFlags(app, flags);
    AddContentAndHostFlags(app, flags);
    AddPreviewFlags(app, flags.preview);
    pulsereel::AddCatalogueFeedOptions(app, flags.feed);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; a misspelled option or a bad value is a usage
        // error, exit 2, whatever the parser's own code for it.
        return app.exit(e) == 0 ? 0 : 2;
    }
    for (auto& [subcommand, run] : commands)
        if (subcommand->parsed()) return run();

    HostFiles hostFiles;
    try {
        ReadScreenFlags(flags);
        if (!ChooseStartScene(flags)) {
            std::cout << app.help();
            return 0;
        }
        SetUpEditorPreview(flags);
        hostFiles = ReadHostFiles(flags);
        AddCatalogueFeed(flags);
    } catch (const UsageError& e) {
        std::cerr << "pulsereel: " << e.what() << "\n";
        return 2;
    }
    return RunSceneWithAds(flags, std::move(hostFiles));
}
