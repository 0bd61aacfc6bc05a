/*
 * Keeps a process-wide map from name to ad network. Installing shares ownership with the map,
 * while lookups hand out plain pointers that do not keep a network alive.
 */
#include "engine/platform/ad_networks.h"

#include <map>

namespace stage {
namespace {
std::map<std::string, std::shared_ptr<AdNetwork>>& Installed() {
    static std::map<std::string, std::shared_ptr<AdNetwork>> networks;
    return networks;
}
}  // namespace

void AdNetworks::Install(const std::string& name, std::shared_ptr<AdNetwork> network) {
    if (network) {
        // A name already in use has its earlier network replaced.
        Installed()[name] = std::move(network);
    } else {
        Installed().erase(name);
    }
}

AdNetwork* AdNetworks::Find(const std::string& name) {
    auto found = Installed().find(name);
    return found == Installed().end() ? nullptr : found->second.get();
}

void AdNetworks::Clear() {
    Installed().clear();
}

}  // namespace stage
