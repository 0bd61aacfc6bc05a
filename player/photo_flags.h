// pulsereel — the photos of a show on the command line.
//
// `--photos A,B,...` is the short form; `--photo PATH`, repeatable, takes any path, a comma in
// it too. Both add to one list in the order they are given:
//   --photos a.jpg,b.jpg --photo "c, d.jpg" --photo e.jpg   ->  a, b, "c, d", e
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace pulsereel {

// Adds both options to `app`, their help texts after `helpPrefix`; `photos` must outlive the
// parse.
void AddPhotoFlags(CLI::App& app, std::vector<std::string>& photos,
                   const std::string& helpPrefix = {});

}  // namespace pulsereel
