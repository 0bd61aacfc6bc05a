// pulsereel — the desktop player.
//
// Subcommands register themselves (commands.h); main only wires them up and runs the one
// that was chosen. Without a subcommand the player runs a scene (scene_runner.h): the one
// named by --scene, the UI demo with --ui-demo, or else the app's "Splash" scene.
#include <CLI/CLI.hpp>
#include <iostream>
#include <map>

#include "engine/content/asset_database.h"
#include "engine/content/content_scene_loader.h"
#include "engine/content/content_source.h"
#include "engine/platform/ad_networks.h"
#include "player/ad_presenter.h"
#include "player/catalogue_feed.h"
#include "player/commands.h"
#include "player/content_folder.h"
#include "player/desktop_host_run.h"
#include "player/editor_preview.h"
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
        ->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", scene.screenshot, "Save the screen as PNG after the last frame");
    app.add_option("--size", size,
                   "The screen (headless) or window size, WIDTHxHEIGHT (default 540x960)");
    app.add_option("--tap", taps,
                   "Tap NAME@FRAME (an object by name) or X,Y@FRAME (pixels from the top left)");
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
        ->check(CLI::NonNegativeNumber);
    app.add_option(
           "--ad-close-after", adSettings.autoCloseSeconds,
           "Seconds after which a shown full-screen ad closes itself (default: when closed)")
        ->check(CLI::NonNegativeNumber);
    app.add_option(
        "--content", scene.content,
        "The content folder (default: $PULSEREEL_CONTENT, else the nearest content/ folder)");

    bool desktopHost = false;
    app.add_flag("--host", desktopHost,
                 "Play the host app on the desktop: drop photos or a song onto the window, type "
                 "the text in the window; home ends the run");

    pulsereel::EditorPreviewOptions preview;
    app.add_option("--photos", preview.photos,
                   "Development: photos A.jpg,B.jpg,... that the editor scene previews")
        ->delimiter(',');
    app.add_option("--transition", preview.transition,
                   "Development: with --photos, the transition templates/transitions/NAME.json");
    app.add_option("--length", preview.length,
                   "Development: with --photos, the video's total length in seconds")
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
    const std::string contentOption = scene.content;
    scene.prepare = [&ads, &adSettings, &host, desktopHost, contentOption](stage::Engine& engine) {
        ads = pulsereel::InstallSimulatedAds(engine, adSettings);
        if (desktopHost)
            host = std::make_unique<pulsereel::DesktopHostRun>(
                engine, pulsereel::ExistingContentFolder(contentOption).string());
    };
    // The networks hook into the engine's frame; they go before it does.
    scene.teardown = [&ads, &host] {
        host.reset();
        stage::AdNetworks::Clear();
        ads = {};
    };
    return pulsereel::RunScene(scene);
}
