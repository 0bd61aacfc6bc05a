// pulsereel — the player's subcommands.
//
// Each command lives in its own *_command.cpp and registers itself with a static
// CommandRegistration; main wires up whatever is registered:
//
//   static pulsereel::CommandRegistration registration{[](CLI::App& app) {
//       auto* sub = app.add_subcommand("photo", "...");
//       auto options = std::make_shared<PhotoOptions>();
//       sub->add_option("IN", options->input)->required();
//       return [options] { return RunPhoto(*options); };   // the exit code
//   }};
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

namespace pulsereel {

using CommandRun = std::function<int()>;
// Adds a subcommand to `app` and returns what runs when it is chosen.
using CommandSetup = std::function<CommandRun(CLI::App& app)>;

struct CommandRegistration {
    explicit CommandRegistration(CommandSetup setup);
};

std::vector<CommandSetup>& RegisteredCommands();

}  // namespace pulsereel
