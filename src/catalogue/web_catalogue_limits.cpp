/*
 * Holds a web catalogue to fixed limits, counted in bytes rather than characters.
 * RefusalOfCatalogueText needs only the raw text, so it can run before parsing; BoundWebCatalogue
 * edits the parsed records in place. It cuts the count first, then drops long paths, then shortens
 * names, so later steps work only on what is left.
 */
#include "src/catalogue/web_catalogue_limits.h"

#include <algorithm>

namespace catalogue {

std::string RefusalOfCatalogueText(const std::string& json) {
    if (json.size() <= kMaxCatalogueTextBytes) return {};
    return "The web catalogue is " + std::to_string(json.size()) + " bytes long, more than the " +
           std::to_string(kMaxCatalogueTextBytes) + " a catalogue may be; it is not read";
}

// Cutting "aé", 3 bytes long, to 2 finds the second byte of "é" at index 2, backs off to 1 and
// returns "a". The early return ensures that text[end] exists.
std::string CutUtf8(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    // Back off continuation bytes (10xxxxxx) to the start of the character they belong to.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

void BoundWebCatalogue(std::vector<WebBundle>& records, std::size_t room,
                       const std::function<void(const std::string&)>& log) {
    if (records.size() > room) {
        log("The web catalogue has " + std::to_string(records.size()) + " entries; the first " +
            std::to_string(room) + " are taken and " + std::to_string(records.size() - room) +
            " left out");
        records.resize(room);
    }
    // A dropped record is not replaced by one cut off above: with room for 2 of 3 records and one
    // long path, 1 remains. A path of exactly kMaxPathBytes stays.
    std::erase_if(records, [&](const WebBundle& record) {
        const std::size_t longest = std::max(
            {record.BundlePath.size(), record.ThumbnailPath.size(), record.Prefab_Name.size()});
        if (longest <= kMaxPathBytes) return false;
        log("Web entry " + std::to_string(record.Id) + " is left out: a path of it is " +
            std::to_string(longest) + " bytes long, more than the " +
            std::to_string(kMaxPathBytes) + " a path may be");
        return true;
    });
    for (WebBundle& record : records) {
        if (record.Name.size() <= kMaxNameBytes) continue;
        const std::size_t length = record.Name.size();
        record.Name = CutUtf8(record.Name, kMaxNameBytes);
        log("Web entry " + std::to_string(record.Id) + ": its name of " + std::to_string(length) +
            " bytes is cut to \"" + record.Name + "\"");
    }
}

}  // namespace catalogue
