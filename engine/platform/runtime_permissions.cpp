/*
 * Keeps one backend for the whole process and falls back to a built-in desktop one, so Current has
 * an object to return even before Install.
 */
#include "engine/platform/runtime_permissions.h"

#include "engine/core/log.h"

namespace stage {

namespace {
std::shared_ptr<RuntimePermissions>& Installed() {
    static std::shared_ptr<RuntimePermissions> backend;
    return backend;
}
}  // namespace

RuntimePermissions& RuntimePermissions::Current() {
    static DesktopPermissions desktop;
    if (auto& backend = Installed()) return *backend;
    return desktop;
}

// The slot gives up its share of the previous backend here, so do not keep references from Current
// across this call.
void RuntimePermissions::Install(std::shared_ptr<RuntimePermissions> backend) {
    Installed() = std::move(backend);
}

void DesktopPermissions::OpenApplicationSettings() {
    Log::Info(
        "Permissions: this platform has no settings page for the app; every permission is "
        "granted.");
}

}  // namespace stage
