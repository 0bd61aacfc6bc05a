// stage — runtime permissions: what the platform says about the app's permissions, and the
// way to the app's page in the system settings.
//
// A permission is known by its platform name ("android.permission.RECORD_AUDIO"). Each reads
// as granted, still to be asked, or denied for good (the user said "don't ask again", so only
// the system settings can grant it). The app asks for nothing here; it only looks.
//
// Backends: the desktop one (the default), where an app holds every permission and there is
// no settings page; on a device, one over the platform's permission calls. Main thread.
#pragma once

#include <memory>
#include <string>

namespace stage {

enum class PermissionState { Granted, ShouldAsk, DeniedForGood };

class RuntimePermissions {
  public:
    virtual ~RuntimePermissions() = default;

    virtual PermissionState Check(const std::string& permission) = 0;
    // Opens the system settings on this app's own page.
    virtual void OpenApplicationSettings() = 0;

    // The installed backend; the desktop one when nothing was installed.
    static RuntimePermissions& Current();
    // Installs a backend (nullptr restores the desktop one). Main thread.
    static void Install(std::shared_ptr<RuntimePermissions> backend);
};

// The desktop: every permission is granted, and there is no settings page to open.
class DesktopPermissions final : public RuntimePermissions {
  public:
    PermissionState Check(const std::string&) override { return PermissionState::Granted; }
    // Only logs that the platform has no such page.
    void OpenApplicationSettings() override;
};

}  // namespace stage
