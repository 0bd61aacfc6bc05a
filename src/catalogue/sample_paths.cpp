#include "src/catalogue/sample_paths.h"

#include <nlohmann/json.hpp>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/json_number.h"
#include "src/shared/utility.h"

namespace samplepaths {

namespace {

// An empty path stays empty; joined, it would become the folder itself. The normalising works on
// the text alone: "/app" and "a/../b.jpg" give "/app/b.jpg", whether or not the file exists.
std::string InFolder(const std::string& path, const std::filesystem::path& folder) {
    if (path.empty() || Utility::IsWebUrl(path) || std::filesystem::path(path).is_absolute())
        return path;
    return (folder / path).lexically_normal().string();
}

// The document, or null when the text is not JSON the readers take: the reader that gets the
// text unchanged then says what is wrong with it.
nlohmann::json ParseOrNull(const std::string& json) {
    try {
        return stage::ParseJsonText<nlohmann::json>(json);
    } catch (const stage::JsonTextError&) {
        return nullptr;
    }
}

void RewriteText(nlohmann::json& object, const char* key, const std::filesystem::path& folder) {
    auto found = object.find(key);
    if (found != object.end() && found->is_string())
        *found = InFolder(found->get<std::string>(), folder);
}

}  // namespace

std::string UserDataInFolder(const std::string& json, const std::filesystem::path& folder) {
    nlohmann::json data = ParseOrNull(json);
    if (folder.empty() || !data.is_object()) return json;
    RewriteText(data, "song", folder);
    auto photos = data.find("imagepath");
    if (photos != data.end() && photos->is_string()) {
        const std::string list = photos->get<std::string>();
        std::string joined;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = list.find('?', start);
            joined += InFolder(list.substr(start, end - start), folder);
            if (end == std::string::npos) break;
            joined += '?';
            start = end + 1;
        }
        *photos = joined;
    }
    return data.dump();
}

std::string CatalogueInFolder(const std::string& json, const std::filesystem::path& folder) {
    nlohmann::json list = ParseOrNull(json);
    if (folder.empty() || !list.is_array()) return json;
    for (nlohmann::json& entry : list) {
        if (!entry.is_object()) continue;
        RewriteText(entry, "BundlePath", folder);
        RewriteText(entry, "ThumbnailPath", folder);
    }
    return list.dump();
}

std::filesystem::path ContentFolder() {
    auto* folder = dynamic_cast<stage::DirectorySource*>(&stage::AssetDatabase::Main().source());
    return folder ? std::filesystem::absolute(folder->root()) : std::filesystem::path{};
}

}  // namespace samplepaths
