#include "engine/content/background_preparation.h"

#include <deque>
#include <exception>

#include "engine/content/asset_loaders.h"
#include "engine/core/engine.h"

namespace stage {
namespace {

// A scene names a handful of materials and templates; a bound keeps a file that names
// thousands of others from turning the search into a crawl of the whole source.
constexpr std::size_t kMaximumFollowedFiles = 256;
// What the progress reads once the file is parsed and its pictures are being made.
constexpr float kParsedProgress = 0.2f;

class WorkerSafeSearch {
  public:
    WorkerSafeSearch(const ContentSource& source, const std::unordered_set<std::string>& loaded)
        : source_(source), loaded_(loaded) {}

    std::vector<std::string> Run(const Json& document) {
        Walk(document);
        while (!pendingJson_.empty()) {
            const std::string path = std::move(pendingJson_.front());
            pendingJson_.pop_front();
            // A file that does not read or parse is the build's to report, with its context.
            try {
                Walk(ParseJson(source_.Read(path), path));
            } catch (const std::exception&) {
            }
        }
        return std::move(found_);
    }

  private:
    void Walk(const Json& root) {
        std::vector<const Json*> stack{&root};
        while (!stack.empty()) {
            const Json& value = *stack.back();
            stack.pop_back();
            if (value.is_string()) {
                Consider(value.get_ref<const std::string&>());
            } else if (value.is_structured()) {
                for (const Json& item : value) stack.push_back(&item);
            }
        }
    }

    // Any text may be a content path; only those naming an existing file of a kind worth
    // following count. "sheet.json#name" names the sheet.
    void Consider(const std::string& text) {
        const std::string path = text.substr(0, text.find('#'));
        const std::string extension = ContentExtension(path);
        const bool json = extension == ".json";
        if (!json && AssetLoaders::Global().SafetyOfExtension(extension) != WorkerSafety::AnyThread)
            return;
        std::string normal;
        try {
            normal = NormalizeContentPath(path);
            if (loaded_.count(normal) || !seen_.insert(normal).second) return;
            if (!source_.Exists(normal)) return;
        } catch (const std::exception&) {
            return;  // not a content path after all
        }
        if (!json) {
            found_.push_back(std::move(normal));
        } else if (followed_ < kMaximumFollowedFiles) {
            ++followed_;
            pendingJson_.push_back(std::move(normal));
        }
    }

    const ContentSource& source_;
    const std::unordered_set<std::string>& loaded_;
    std::unordered_set<std::string> seen_;
    std::deque<std::string> pendingJson_;
    std::size_t followed_ = 0;
    std::vector<std::string> found_;
};

// Makes one stand-alone file, as the asset database would; its failure is kept, not thrown.
PreparedAsset MakeOnWorker(const ContentSource& source, const std::string& path) {
    PreparedAsset prepared;
    prepared.path = path;
    try {
        prepared.asset = LoadAssetFromBytes(path, source.Read(path), {});
    } catch (...) {
        prepared.error = std::current_exception();
    }
    return prepared;
}

struct ParsedFile {
    std::shared_ptr<Json> document;
    std::vector<std::string> pictures;
};

}  // namespace

std::vector<std::string> FindWorkerSafeFiles(const Json& document, const ContentSource& source,
                                             const std::unordered_set<std::string>& loaded) {
    return WorkerSafeSearch(source, loaded).Run(document);
}

AsyncResult<std::shared_ptr<PreparedContentFile>> PrepareContentFile(
    std::shared_ptr<ContentSource> source, std::string path, std::string label,
    std::unordered_set<std::string> loaded) {
    AsyncResult<std::shared_ptr<PreparedContentFile>> result;
    auto parsing =
        Engine::Current().workers().Run([source, path = std::move(path), label = std::move(label),
                                         loaded = std::move(loaded)](AsyncOperation&) {
            ParsedFile parsed;
            parsed.document = std::make_shared<Json>(ParseJson(source->Read(path), label));
            parsed.pictures = FindWorkerSafeFiles(*parsed.document, *source, loaded);
            return parsed;
        });
    parsing.OnCompleted([result, parsing, source]() mutable {
        if (parsing.failed()) {
            result.Fail(parsing.error());
            return;
        }
        ParsedFile& parsed = parsing.result();
        auto prepared = std::make_shared<PreparedContentFile>();
        prepared->document = std::move(parsed.document);
        const std::size_t total = parsed.pictures.size();
        if (total == 0) {
            result.Complete(prepared);
            return;
        }
        result.SetProgress(kParsedProgress);
        prepared->assets.resize(total);
        // Each picture is a job of its own, so the pool decodes several at once; they come back
        // in any order and land in the slot of their place in the document.
        auto remaining = std::make_shared<std::size_t>(total);
        for (std::size_t i = 0; i < total; ++i) {
            auto making = Engine::Current().workers().Run(
                [source, picture = parsed.pictures[i]](AsyncOperation&) {
                    return MakeOnWorker(*source, picture);
                });
            making.OnCompleted([result, prepared, making, remaining, i, total,
                                picture = parsed.pictures[i]]() mutable {
                PreparedAsset& slot = prepared->assets[i];
                if (making.failed()) {
                    slot.path = picture;
                    slot.error = std::make_exception_ptr(ContentError(picture, making.error()));
                } else {
                    slot = std::move(making.result());
                }
                --*remaining;
                result.SetProgress(kParsedProgress + (1 - kParsedProgress) *
                                                         static_cast<float>(total - *remaining) /
                                                         static_cast<float>(total));
                if (*remaining == 0) result.Complete(prepared);
            });
        }
    });
    return result;
}

}  // namespace stage
