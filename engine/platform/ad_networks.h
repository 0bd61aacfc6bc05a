// stage — the ad networks the app can reach, by name ("google", "facebook").
//
// A device build installs the networks' clients at start-up; the desktop player and tests
// install simulated networks. Finding a network that was never installed gives nullptr.
// Main thread.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/ad_network.h"

namespace stage {

class AdNetworks {
  public:
    static void Install(const std::string& name, std::shared_ptr<AdNetwork> network);
    static AdNetwork* Find(const std::string& name);
    static void Clear();
};

}  // namespace stage
