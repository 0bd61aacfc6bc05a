// stage — the ad networks the app can reach, by name ("google", "facebook").
//
// An engine service (engine.Service<AdNetworks>()): a device build installs the networks'
// clients at start-up; the desktop player and tests install simulated networks into the
// engine they run. The networks go with the engine, before its workers and inbox (a network
// that hooks into the frame is removed while the frame still exists), and nothing installed
// into one engine is seen by the next. Finding a network that was never installed gives
// nullptr. Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/platform/ad_network.h"

namespace stage {

class Engine;

class AdNetworks {
  public:
    explicit AdNetworks(Engine& engine);
    AdNetworks(const AdNetworks&) = delete;
    AdNetworks& operator=(const AdNetworks&) = delete;

    // Installs `network` under `name`, in place of the one there; a null network removes it.
    void Install(const std::string& name, std::shared_ptr<AdNetwork> network);
    AdNetwork* Find(const std::string& name) const;

  private:
    std::map<std::string, std::shared_ptr<AdNetwork>> installed_;
};

}  // namespace stage
