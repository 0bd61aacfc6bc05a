// pulsereel — the desktop player.
//
// Subcommands are registered by the files that implement them; main only wires them up.
#include <CLI/CLI.hpp>

#include "player/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Pulsereel: beat-synced photo-to-video core, desktop player"};
    app.set_version_flag("--version", std::string("pulsereel ") + PULSEREEL_VERSION);
    app.require_subcommand(0, 1);

    pulsereel::CommandList commands;
    pulsereel::AddSelfcheckCommand(app, commands);

    CLI11_PARSE(app, argc, argv);
    for (auto& command : commands)
        if (command.subcommand->parsed()) return command.run();
    std::cout << app.help();
    return 0;
}
