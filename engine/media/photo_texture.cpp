#include "engine/media/photo_texture.h"

#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/media/ordered_batch.h"
#include "engine/media/resident_photo_texture.h"
#include "engine/picture/picture_error.h"

namespace stage {

namespace {

// A prefetched photo: which file (as it was when the prefetch started) and options, and the
// load's result to come.
struct Prefetched {
    std::string path;  // absolute
    int maxSize = 0;
    bool headerOnly = false;
    std::uintmax_t bytes = 0;
    std::filesystem::file_time_type written{};
    std::shared_future<LoadedPhotoTexture> result;
};

}  // namespace

// The photos prefetched for one engine and not taken yet. The workers' loads share it with the
// engine (its services go before its workers stop), hence the lock.
struct PrefetchedPhotos {
    std::mutex mutex;
    std::vector<Prefetched> entries;
};

namespace {

// An engine service: what one engine prefetched is never handed to the next.
struct PhotoPrefetchTable {
    explicit PhotoPrefetchTable(Engine&) {}
    std::shared_ptr<PrefetchedPhotos> photos = std::make_shared<PrefetchedPhotos>();
};

PrefetchedPhotos& Table() {
    return *Engine::Current().Service<PhotoPrefetchTable>().photos;
}

// The running engine's prefetched photos, for a load to take from; none when no engine runs or
// it never prefetched. Main thread.
std::shared_ptr<PrefetchedPhotos> CurrentPrefetch() {
    if (!Engine::Exists()) return nullptr;
    const PhotoPrefetchTable* table = Engine::Current().FindService<PhotoPrefetchTable>();
    return table ? table->photos : nullptr;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// The file's size and time, to tell a file changed since its prefetch (zero when unreadable).
void Stamp(const std::string& path, std::uintmax_t& bytes,
           std::filesystem::file_time_type& written) {
    std::error_code error;
    bytes = std::filesystem::file_size(path, error);
    if (error) bytes = 0;
    written = std::filesystem::last_write_time(path, error);
    if (error) written = {};
}

// The prefetched result for `path` and `options`, taken out of the table; none when there is
// none or the file has changed since.
std::optional<std::shared_future<LoadedPhotoTexture>> TakePrefetched(
    PrefetchedPhotos* prefetched, const std::string& path, const PhotoLoadOptions& options) {
    if (!prefetched) return std::nullopt;
    PrefetchedPhotos& table = *prefetched;
    {
        std::lock_guard lock(table.mutex);
        if (table.entries.empty()) return std::nullopt;  // the usual case: no path lookup
    }
    const std::string absolute = AbsolutePath(path);
    std::lock_guard lock(table.mutex);
    for (auto it = table.entries.begin(); it != table.entries.end(); ++it) {
        if (it->path != absolute || it->maxSize != options.maxSize ||
            it->headerOnly != options.headerOnly)
            continue;
        Prefetched entry = std::move(*it);
        table.entries.erase(it);
        std::uintmax_t bytes = 0;
        std::filesystem::file_time_type written{};
        Stamp(absolute, bytes, written);
        if (bytes != entry.bytes || written != entry.written) return std::nullopt;
        return std::move(entry.result);
    }
    return std::nullopt;
}

// A photo past the ones to keep resident: checked, then let go of its pixels here, before
// anyone has uploaded it.
void ReleaseUnlessResident(LoadedPhotoTexture& photo, std::size_t index,
                           std::size_t residentCount) {
    if (index < residentCount) return;
    if (auto* resident = dynamic_cast<ResidentPhotoTexture*>(photo.texture.get()))
        resident->Release();
}

}  // namespace

void PhotoTexture::Prefetch(const std::vector<std::string>& paths, const PhotoLoadOptions& options,
                            std::size_t residentCount) {
    PrefetchedPhotos& table = Table();
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const std::string& path = paths[index];
        Prefetched entry;
        entry.path = AbsolutePath(path);
        entry.maxSize = options.maxSize;
        entry.headerOnly = options.headerOnly;
        Stamp(entry.path, entry.bytes, entry.written);
        auto promise = std::make_shared<std::promise<LoadedPhotoTexture>>();
        entry.result = promise->get_future().share();
        {
            std::lock_guard lock(table.mutex);
            table.entries.push_back(std::move(entry));
        }
        // The workers take jobs in order, so a load that waits for this one on a worker never
        // waits for a job queued behind it.
        Engine::Current().workers().Submit([promise, path, options, index, residentCount] {
            try {
                LoadedPhotoTexture photo = LoadFresh(path, options);
                ReleaseUnlessResident(photo, index, residentCount);
                promise->set_value(std::move(photo));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
    }
}

void PhotoTexture::DropPrefetched() {
    const std::shared_ptr<PrefetchedPhotos> prefetched = CurrentPrefetch();
    if (!prefetched) return;
    std::vector<Prefetched> dropped;
    {
        std::lock_guard lock(prefetched->mutex);
        dropped.swap(prefetched->entries);
    }
    // A load still running finishes into its promise and is let go with it.
}

std::size_t PhotoTexture::prefetchedCount() {
    const std::shared_ptr<PrefetchedPhotos> prefetched = CurrentPrefetch();
    if (!prefetched) return 0;
    std::lock_guard lock(prefetched->mutex);
    return prefetched->entries.size();
}

TextureOptions PhotoTexture::Options() {
    TextureOptions options;
    options.filter = FilterMode::Trilinear;
    options.wrap = WrapMode::Clamp;
    options.readability = Readability::NonReadable;
    options.mipmaps = MipmapMode::Build;
    return options;
}

TextureData PhotoTexture::PixelsOf(LoadedPhoto&& photo) {
    if (!photo.ok() || photo.picture.empty())
        throw std::invalid_argument("no picture: " + photo.error);
    TextureData data;
    data.colorSpace = photo.picture.colorSpace;
    data.levels.push_back(std::move(photo.picture));
    data.BuildMipmaps();
    return data;
}

std::shared_ptr<Texture> PhotoTexture::FromPhoto(LoadedPhoto&& photo) {
    std::string name = std::filesystem::path(photo.path).filename().string();
    return Texture::Create(PixelsOf(std::move(photo)), Options(), std::move(name));
}

LoadedPhotoTexture PhotoTexture::Load(const std::string& path, const PhotoLoadOptions& options) {
    return LoadTaking(CurrentPrefetch().get(), path, options);
}

LoadedPhotoTexture PhotoTexture::LoadTaking(PrefetchedPhotos* prefetched, const std::string& path,
                                            const PhotoLoadOptions& options) {
    if (auto taken = TakePrefetched(prefetched, path, options)) {
        LoadedPhotoTexture result = taken->get();
        result.path = path;  // as this caller names it
        return result;
    }
    return LoadFresh(path, options);
}

LoadedPhotoTexture PhotoTexture::LoadFresh(const std::string& path,
                                           const PhotoLoadOptions& options) {
    LoadedPhoto photo = PhotoLoader::Load(path, options);
    LoadedPhotoTexture result;
    result.path = path;
    result.info = photo.info;
    result.error = photo.error;
    if (photo.ok())
        result.texture =
            std::make_shared<ResidentPhotoTexture>(PixelsOf(std::move(photo)), path, options);
    return result;
}

AsyncResult<std::shared_ptr<Texture>> PhotoTexture::LoadAsync(const std::string& path,
                                                              const PhotoLoadOptions& options) {
    return Engine::Current().workers().Run(
        [path, options, prefetched = CurrentPrefetch()](AsyncOperation&) {
            LoadedPhotoTexture loaded = LoadTaking(prefetched.get(), path, options);
            if (!loaded.ok()) throw PictureError(path + ": " + loaded.error);
            return loaded.texture;
        });
}

AsyncResult<std::vector<LoadedPhotoTexture>> PhotoTexture::LoadBatch(
    std::vector<std::string> paths, const PhotoLoadOptions& options, EachTexture each,
    std::size_t residentCount) {
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(paths));
    return RunOrdered<LoadedPhotoTexture>(
        shared->size(),
        [shared, options, residentCount, prefetched = CurrentPrefetch()](std::size_t i) {
            LoadedPhotoTexture photo = LoadTaking(prefetched.get(), (*shared)[i], options);
            ReleaseUnlessResident(photo, i, residentCount);
            return photo;
        },
        [shared](std::size_t i) {
            LoadedPhotoTexture photo;
            photo.path = (*shared)[i];
            photo.error = "cancelled";
            return photo;
        },
        std::move(each), "photo loader");
}

}  // namespace stage
