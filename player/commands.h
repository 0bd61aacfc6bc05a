// pulsereel — the player's subcommands. Each Add…Command registers its CLI11 subcommand and
// what runs when it is chosen.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

namespace pulsereel {

struct Command {
    CLI::App* subcommand;
    std::function<int()> run;
};
using CommandList = std::vector<Command>;

void AddSelfcheckCommand(CLI::App& app, CommandList& commands);

}  // namespace pulsereel
