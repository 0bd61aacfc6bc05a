// stage — the worker half of a background load: parse a content file and make its pictures.
//
// A background load (a scene held until allowed, a bundle's template) must not stall the
// frames it runs beside. PrepareContentFile reads and parses the file on a worker, finds there
// the stand-alone files it names (extensions registered as WorkerSafety::AnyThread, that is,
// pictures), directly or through the materials, sprite sheets, templates and other JSON files
// it names, and makes each of them on a worker of its own, so that several large pictures
// decode in parallel. The main thread then only builds the objects, taking the pictures from
// the prepared set (AssetDatabase::UsePrepared), and uploads them to the GPU when first drawn.
//
// Files the database has already loaded are left out, so a loaded asset is shared rather
// than made again. A picture that fails is kept with its failure, for the build to report;
// a JSON file named along the way that does not parse is skipped here and reported by the
// build as it would be without preparation.
//
// Threads: PrepareContentFile is called on the main thread and completes there (inbox
// phase); FindWorkerSafeFiles runs on any thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/content/content_source.h"
#include "engine/content/prepared_asset.h"
#include "engine/content/read_context.h"
#include "engine/core/async_operation.h"

namespace stage {

struct PreparedContentFile {
    std::shared_ptr<Json> document;
    PreparedAssets assets;  // in the order the document names them
};

// Reads `path` of `source` (errors name it as `label`), parses it and makes its pictures, all
// on the engine's workers. Fails with the reading or parsing error; a picture's failure is
// not the operation's but goes into the result.
AsyncResult<std::shared_ptr<PreparedContentFile>> PrepareContentFile(
    std::shared_ptr<ContentSource> source, std::string path, std::string label,
    std::unordered_set<std::string> loaded);

// The normalised paths of the worker-safe files of `source` that `document` names, in the
// order it names them, leaving out `loaded`. JSON files it names are read and searched too,
// each once.
std::vector<std::string> FindWorkerSafeFiles(const Json& document, const ContentSource& source,
                                             const std::unordered_set<std::string>& loaded);

}  // namespace stage
