/*
 * Turns the host's JSON texts into records in two stages. Parse builds the JSON tree, then one
 * Read call per field copies a value over the record's default. The C++ type of the field picks
 * the Read overload and so decides which kind of JSON value is accepted. Member finds the key and
 * Wrong reports a bad value. Problems leave as exceptions, so a caller gets a complete result or
 * none.
 */
#include "src/shared/shared_records.h"

#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/content/json_number.h"

namespace {

using Json = nlohmann::json;

// Compares byte by byte after a length check. The casts to unsigned char are needed because
// std::tolower is undefined for negative values, which a plain char can hold for non-ASCII text.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The value for `field`: the key spelled exactly, else the first key equal ignoring case.
const Json* Member(const Json& object, std::string_view field) {
    if (auto exact = object.find(std::string(field)); exact != object.end()) return &*exact;
    // The JSON object keeps its keys sorted by byte value, not in the order of the text. Given
    // both "SONG" and "Song" for the field "song", "SONG" is taken. The returned pointer points
    // into the object and is valid only while that lives.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (SameIgnoringCase(it.key(), field)) return &it.value();
    return nullptr;
}

// Being noreturn, it lets the Read overloads use the value straight after their check. A number
// given for the song reads: ThemeData "song": expected a text, found number.
[[noreturn]] void Wrong(std::string_view record, std::string_view field, std::string_view expected,
                        const Json& value) {
    throw std::invalid_argument(std::string(record) + " \"" + std::string(field) + "\": expected " +
                                std::string(expected) + ", found " + value.type_name());
}

// A JSON null counts as a missing key: serialisers write null for a text without a value.
void Read(const Json& object, std::string_view record, std::string_view field,
          std::optional<std::string>& out) {
    const Json* value = Member(object, field);
    // Returning without touching the output is what keeps a field's default; the other overloads
    // do the same.
    if (!value || value->is_null()) return;
    if (!value->is_string()) Wrong(record, field, "a text", *value);
    out = value->get<std::string>();
}

void Read(const Json& object, std::string_view record, std::string_view field, std::string& out) {
    // The optional tells a missing key from an empty text: a missing key keeps the old value,
    // while "" overwrites it.
    std::optional<std::string> text;
    Read(object, record, field, text);
    if (text) out = std::move(*text);
}

void Read(const Json& object, std::string_view record, std::string_view field, int& out) {
    const Json* value = Member(object, field);
    if (!value || value->is_null()) return;
    // A refusal comes back as the wording of what was expected, which goes into the error message.
    if (auto refused = stage::ReadJsonNumber(*value, out)) Wrong(record, field, *refused, *value);
}

void Read(const Json& object, std::string_view record, std::string_view field, bool& out) {
    const Json* value = Member(object, field);
    if (!value || value->is_null()) return;
    // Numbers are not taken as booleans: "IsNew": 1 throws.
    if (!value->is_boolean()) Wrong(record, field, "true or false", *value);
    out = value->get<bool>();
}

Json Parse(std::string_view text, std::string_view what) {
    try {
        return stage::ParseJsonText<Json>(text);
    } catch (const stage::JsonTextError& e) {
        // Rethrown as std::invalid_argument, so callers handle bad syntax and bad values with one
        // catch.
        throw std::invalid_argument(std::string(what) + " is not JSON: " + e.what());
    }
}

// Expects a JSON object; ReadWebCatalogue checks that before calling.
WebBundle ReadWebBundle(const Json& object) {
    constexpr std::string_view record = "WebBundle";
    WebBundle entry;
    Read(object, record, "Id", entry.Id);
    Read(object, record, "BundlePath", entry.BundlePath);
    Read(object, record, "Prefab_Name", entry.Prefab_Name);
    Read(object, record, "ThumbnailPath", entry.ThumbnailPath);
    Read(object, record, "IsNew", entry.IsNew);
    Read(object, record, "Name", entry.Name);
    return entry;
}

}  // namespace

ThemeData ReadThemeData(std::string_view json) {
    constexpr std::string_view record = "ThemeData";
    Json object = Parse(json, "the user data");
    // Without this check, null or an empty array would pass as a record full of defaults, since no
    // key would be found in it.
    if (!object.is_object())
        throw std::invalid_argument(std::string("the user data: expected a JSON object, found ") +
                                    object.type_name());
    ThemeData data;
    Read(object, record, "song", data.song);
    Read(object, record, "imagepath", data.imagepath);
    Read(object, record, "canvasMode", data.canvasMode);
    Read(object, record, "particleId", data.particleId);
    Read(object, record, "transitionId", data.transitionId);
    Read(object, record, "BGParticle", data.BGParticle);
    return data;
}

std::vector<WebBundle> ReadWebCatalogue(std::string_view json) {
    Json list = Parse(json, "the web catalogue");
    std::vector<WebBundle> entries;
    // Tested before the array check, which would otherwise refuse null.
    if (list.is_null()) return entries;
    if (!list.is_array())
        throw std::invalid_argument(
            std::string("the web catalogue: expected a JSON array, found ") + list.type_name());
    entries.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object())
            throw std::invalid_argument("the web catalogue: entry " + std::to_string(i) + " is " +
                                        list[i].type_name() + ", not an object");
        // The inner error names the field but not the entry, so the zero-based index is added
        // here. One bad entry rejects the whole catalogue, including entries already read.
        try {
            entries.push_back(ReadWebBundle(list[i]));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument("the web catalogue: entry " + std::to_string(i) + ": " +
                                        e.what());
        }
    }
    return entries;
}
