// pulsereel — the desktop player.
//
// Subcommands register themselves (commands.h); main only wires them up and runs the one
// that was chosen.
#include <CLI/CLI.hpp>
#include <iostream>

#include "player/commands.h"

namespace pulsereel {

std::vector<CommandSetup>& RegisteredCommands() {
    static std::vector<CommandSetup> commands;
    return commands;
}

CommandRegistration::CommandRegistration(CommandSetup setup) { RegisteredCommands().push_back(std::move(setup)); }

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

    CLI11_PARSE(app, argc, argv);
    for (auto& [subcommand, run] : commands)
        if (subcommand->parsed()) return run();
    std::cout << app.help();
    return 0;
}
