// The ad identifiers and switches of the settings asset, as the ad handlers read them.
#pragma once

#include "src/shared/logger_helper.h"

struct AdSettings {
    // The live settings asset, or defaults (no ids, test mode off) when there is none.
    static const APPMANAGER& Current();
    // "True" / "False", as the ad logs print flags.
    static const char* Flag(bool value) { return value ? "True" : "False"; }
};
