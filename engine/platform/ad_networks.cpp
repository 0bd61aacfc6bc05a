/*
 * Keeps ad network clients in a map by name, sharing ownership of each one.
 */
#include "engine/platform/ad_networks.h"

namespace stage {

AdNetworks::AdNetworks(Engine&) {}

void AdNetworks::Install(const std::string& name, std::shared_ptr<AdNetwork> network) {
    if (network) {
        installed_[name] = std::move(network);
    } else {
        installed_.erase(name);
    }
}

AdNetwork* AdNetworks::Find(const std::string& name) const {
    auto found = installed_.find(name);
    // The pointer is borrowed: replacing or erasing this entry may destroy the network.
    return found == installed_.end() ? nullptr : found->second.get();
}

}  // namespace stage
