/*
 * Turns a short resource path into a content path and fetches what lies there from the main asset
 * database. Both loaders start with Locate, so they agree on which file a path means. A path that
 * matches nothing returns empty without a log line, while a load or read that throws a
 * std::exception is logged first.
 */
#include "engine/content/resources.h"

#include "engine/core/log.h"

namespace stage {
namespace {

constexpr const char* kFolder = "resources/";
// Tried in this order when the path has no extension of its own.
constexpr const char* kExtensions[] = {"", ".json", ".txt", ".png", ".jpg", ".jpeg", ".bytes"};

}  // namespace

std::optional<std::string> Resources::Locate(const std::string& path) {
    std::string normal;
    try {
        normal = kFolder + NormalizeContentPath(path);
    } catch (const std::invalid_argument& e) {
        Log::Warning("resource '" + path + "': " + e.what());
        return std::nullopt;
    }
    ContentSource& source = AssetDatabase::Main().source();
    // The first match wins: with both "a.json" and "a.png" present, "a" means "a.json". The empty
    // extension comes first so that a path already carrying its extension is found as written.
    for (const char* extension : kExtensions) {
        std::string candidate = normal + extension;
        if (source.Exists(candidate)) return candidate;
    }
    return std::nullopt;
}

std::shared_ptr<Asset> Resources::Load(const std::string& path) {
    std::optional<std::string> located = Locate(path);
    if (!located) return nullptr;
    try {
        return AssetDatabase::Main().Load(*located);
    } catch (const std::exception& e) {
        Log::Error("resource '" + path + "' could not be loaded: " + std::string(e.what()));
        return nullptr;
    }
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    std::optional<std::string> located = Locate(path);
    if (!located) return std::nullopt;
    try {
        return AssetDatabase::Main().source().Read(*located);
    } catch (const std::exception& e) {
        Log::Error("resource '" + path + "' could not be read: " + std::string(e.what()));
        return std::nullopt;
    }
}

}  // namespace stage
