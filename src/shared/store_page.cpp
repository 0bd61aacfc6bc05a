#include "src/shared/store_page.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace {

[[maybe_unused]] const bool registered = [] {
    stage::RegisterSettingsType<StorePage>("StorePage")
        .Field("storeAddress", &StorePage::storeAddress);
    return true;
}();

// Application ids are letters, digits, '_' and '.', which pass as they are; anything else
// is percent-encoded so that it stays inside the query value.
std::string EncodeQueryValue(const std::string& value) {
    std::string encoded;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

}  // namespace

std::string StorePage::AppDetailsAddress(const std::string& applicationId) const {
    if (storeAddress.empty())
        throw std::invalid_argument("the store page has no store address set");
    std::string base = storeAddress;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/store/apps/details?id=" + EncodeQueryValue(applicationId);
}
