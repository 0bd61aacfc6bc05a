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

#include "engine/content/asset_database.h"
#include "engine/content/content_scene_loader.h"
#include "engine/content/content_source.h"
#include "engine/platform/ad_networks.h"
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

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // An export runs some thirty threads (x264's, the compositor's bands, the decoders,
    // llvmpipe's); glibc would give each its own malloc arena, up to eight a CPU, each keeping
    // what its thread freed. Four arenas keep the export's peak about 30 MB lower (472 ->
    // 443 MB on fifteen CPUs) at no measured cost in speed.
    mallopt(M_ARENA_MAX, 4);
#endif
    CLI::App app{"Pulsereel: beat-synced photo-to-video core, desktop player"};
    app.set_version_flag("--version", std::string("pulsereel ") + PULSEREEL_VERSION);
    app.require_subcommand(0, 1);

    std::vector<std::pair<CLI::App*, pulsereel::CommandRun>> commands;
    for (auto& setup : pulsereel::RegisteredCommands()) {
        std::size_t before = app.get_subcommands({}).size();
        pulsereel::CommandRun run = setup(app);
        auto subs = app.get_subcommands({});
        if (subs.size() > before) commands.emplace_back(subs.back(), std::move(run));
    }

    pulsereel::SceneRunOptions scene;
    bool uiDemo = false;
    std::string size;
    std::vector<std::string> taps;
    app.add_flag("--ui-demo", uiDemo,
                 "Open the UI demo scene (buttons, toggle, slider, scroll row, animation)");
    app.add_option("--scene", scene.scene, "Open this scene of content/scenes/ instead");
    app.add_flag("--headless", scene.headless, "Run without a window on the fixed 1/30 s clock");
    app.add_option("--frames", scene.frames, "Run this many frames, then stop (needed headless)")
        ->transform(pulsereel::DecimalWholeNumber)
        ->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", scene.screenshot, "Save the screen as PNG after the last frame");
    app.add_option("--size", size,
                   "The screen (headless) or window size, WIDTHxHEIGHT (default 540x960)");
    app.add_option("--tap", taps,
                   "Tap NAME@FRAME (an object by name) or X,Y@FRAME (pixels from the top left)");
    std::vector<std::string> hostMessages;
    app.add_option("--host-message", hostMessages,
                   "Send OBJECT.OPERATION[=TEXT]@FRAME as the host app would "
                   "(CutToBeat.SetCutToBeat=true@90, AudioManager.SetSongStart=30@90)");
    stage::SimulatedAdSettings adSettings;
    const std::map<std::string, stage::AdFill> fills{{"fill", stage::AdFill::Fill},
                                                     {"nofill", stage::AdFill::NoFill},
                                                     {"failure", stage::AdFill::Failure}};
    std::string adFill = "fill";
    app.add_option("--ads", adFill,
                   "How the simulated ad networks answer: fill, nofill or failure (default fill)")
        ->check(CLI::IsMember({"fill", "nofill", "failure"}));
    app.add_option("--ad-latency", adSettings.latencySeconds,
                   "Seconds a simulated ad takes to load or fail (default 0.5)")
        ->transform(pulsereel::DecimalNumber)
        ->check(CLI::NonNegativeNumber);
    app.add_option(
           "--ad-close-after", adSettings.autoCloseSeconds,
           "Seconds after which a shown full-screen ad closes itself (default: when closed)")
        ->transform(pulsereel::DecimalNumber)
        ->check(CLI::NonNegativeNumber);
    app.add_option(
        "--content", scene.content,
        "The content folder (default: $PULSEREEL_CONTENT, else the nearest content/ folder)");

    bool desktopHost = false;
    app.add_flag("--host", desktopHost,
                 "Play the host app on the desktop: drop photos or a song onto the window, type "
                 "the text in the window; home ends the run");
    std::string videoFolder;
    app.add_option(
        "--video-folder", videoFolder,
        "With --host, the folder the host keeps the videos in (default ~/Videos/Pulsereel)");
    std::string walkthrough;
    app.add_option("--export-walkthrough", walkthrough,
                   "Development: with --host, tap through one export as a user would (the editor, "
                   "SD, Export, the render scene, the editor again), save a screenshot of each "
                   "stage into this folder and end the run");

    pulsereel::EditorPreviewOptions preview;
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

    pulsereel::CatalogueFeedOptions feed;
    pulsereel::AddCatalogueFeedOptions(app, feed);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; a misspelled option or a bad value is a usage
        // error, exit 2, whatever the parser's own code for it.
        return app.exit(e) == 0 ? 0 : 2;
    }
    for (auto& [subcommand, run] : commands)
        if (subcommand->parsed()) return run();

    try {
        if (!size.empty()) pulsereel::ParseSize(size, scene.width, scene.height);
        for (const std::string& tap : taps) scene.taps.push_back(pulsereel::ParseTap(tap));
        for (const std::string& message : hostMessages)
            scene.hostMessages.push_back(pulsereel::ParseHostMessage(message));
    } catch (const std::invalid_argument& e) {
        std::cerr << "pulsereel: " << e.what() << "\n";
        return 2;
    }
    if (uiDemo) scene.scene = "ui_demo";
    if (scene.scene.empty()) {
        // The app starts at its splash scene once the content has one. Content that is not
        // there is an error with its reason, not a reason to show the help; a broken scene
        // file is reported with its problems when the scene is built.
        try {
            stage::AssetDatabase database(std::make_shared<stage::DirectorySource>(
                pulsereel::ExistingContentFolder(scene.content)));
            if (stage::ContentSceneLoader(database).HasScene("Splash")) scene.scene = "Splash";
        } catch (const std::exception& e) {
            std::cerr << "pulsereel: " << e.what() << "\n";
            return 2;
        }
    }
    if (scene.scene.empty()) {
        std::cout << app.help();
        return 0;
    }
    if (!preview.photos.empty()) {
        if (scene.scene != "MainMenu") {
            std::cerr << "pulsereel: --photos previews the editor: use it with --scene MainMenu\n";
            return 2;
        }
        if (!preview.text.empty() && preview.particle.empty()) {
            std::cerr << "pulsereel: --text is the title of the particle object: it goes with "
                         "--particle\n";
            return 2;
        }
        // After the first frame every component of the editor has started.
        scene.afterFrame = [preview](int frame) {
            if (frame != 1) return;
            pulsereel::StopSampleFeed();  // the preview's photos are the ones to show
            pulsereel::StartEditorPreview(preview);
        };
    } else if (!preview.transition.empty() || preview.length > 0 || !preview.song.empty() ||
               !preview.particle.empty() || !preview.text.empty()) {
        std::cerr << "pulsereel: --transition, --length, --song, --particle and --text go with "
                     "--photos\n";
        return 2;
    }
    if ((!videoFolder.empty() || !walkthrough.empty()) && !desktopHost) {
        std::cerr << "pulsereel: --video-folder and --export-walkthrough go with --host\n";
        return 2;
    }
    // With the desktop host, the user data is the host's: it hands it to the editor each time
    // the editor opens. A preview from --photos is the editor's own.
    std::optional<std::string> hostUserData;
    if (desktopHost && !preview.photos.empty()) hostUserData = std::string();
    // The host's catalogues too: it sends them with the user data.
    std::optional<std::string> hostParticles;
    std::string hostTransitions;
    if (desktopHost) {
        auto read = [](const std::string& path) -> std::optional<std::string> {
            std::ifstream file(path, std::ios::binary);
            if (!file) return std::nullopt;
            std::ostringstream text;
            text << file.rdbuf();
            return text.str();
        };
        const std::pair<const char*, std::string*> files[] = {
            {"--user-data", &feed.userData},
            {"--particle-catalogue", &feed.particleCatalogue},
            {"--transition-catalogue", &feed.transitionCatalogue}};
        for (const auto& [option, path] : files) {
            if (path->empty()) continue;
            std::optional<std::string> text = read(*path);
            if (!text) {
                std::cerr << "pulsereel: " << option << " " << *path << ": cannot be read\n";
                return 2;
            }
            if (path == &feed.userData) hostUserData = *text;
            if (path == &feed.particleCatalogue) hostParticles = *text;
            if (path == &feed.transitionCatalogue) hostTransitions = *text;
            path->clear();
        }
    }
    try {
        scene.afterFrame = pulsereel::WithCatalogueFeed(feed, scene.afterFrame);
    } catch (const std::runtime_error& e) {
        std::cerr << "pulsereel: " << e.what() << "\n";
        return 2;
    }
    // The desktop's ad networks are simulated and draw their test ads with the UI.
    adSettings.banner = adSettings.interstitial = adSettings.rewarded = fills.at(adFill);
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
        options.videoFolder = videoFolder;
        options.userData = hostUserData;
        options.particleCatalogue = hostParticles;
        options.transitionCatalogue = hostTransitions;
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
        stage::AdNetworks::Clear();
        ads = {};
    };
    const int code = pulsereel::RunScene(scene);
    if (code == 0 && !walkthrough.empty() && !walkFinished) {
        std::cerr << "pulsereel: the export walkthrough did not finish within the run's frames\n";
        return 1;
    }
    return code;
}
