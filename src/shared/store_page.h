// StorePage — where the app's page in the app store is: a settings asset, so the store's
// address lives in content rather than in code.
//
// The page of one app is the store's app-details path with the app's id as the query key
// "id": <storeAddress>/store/apps/details?id=<application id>. The update dialog and the
// rate-us button open it.
#pragma once

#include <string>

#include "engine/content/settings_asset.h"

class StorePage : public stage::SettingsAsset {
  public:
    // The store's web address, scheme and host, without a trailing path ("https://store.example").
    std::string storeAddress;

    // The page of the app `applicationId`; throws std::invalid_argument when no store address
    // is set, so a missing setting is a clear error rather than a broken link.
    std::string AppDetailsAddress(const std::string& applicationId) const;
};
