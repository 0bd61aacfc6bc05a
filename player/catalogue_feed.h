// The desktop player as the host app: `--user-data FILE` sends the file's text to
// ButtonGenerator.OnLoadUserData, `--particle-catalogue FILE` to ButtonGenerator.GenerateParticle
// and `--transition-catalogue FILE` to TransactionManager.GenerateParticleButtons, as host
// messages after the editor scene's first frame. A host feeds the editor itself, so with any of
// these the built-in sample feed (StaticJsonFileLoader) is stopped; with none, it plays.
//
// A web catalogue names local content bundle files (made with `pulsereel pack`) and thumbnails.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace pulsereel {

struct CatalogueFeedOptions {
    std::string userData;
    std::string particleCatalogue;
    std::string transitionCatalogue;
    bool any() const {
        return !userData.empty() || !particleCatalogue.empty() || !transitionCatalogue.empty();
    }
};

void AddCatalogueFeedOptions(CLI::App& app, CatalogueFeedOptions& options);

// `afterFrame` extended by the feed: the files are read now (std::runtime_error naming the
// file when one cannot be read) and sent after frame 1. Without options, `afterFrame` as it is.
std::function<void(int)> WithCatalogueFeed(const CatalogueFeedOptions& options,
                                           std::function<void(int)> afterFrame);

}  // namespace pulsereel
