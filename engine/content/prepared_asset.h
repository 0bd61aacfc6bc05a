// stage — an asset made ahead of time on a worker, waiting for the main thread to ask for it.
//
// A background load makes the pictures its file names on workers (background_preparation.h)
// and offers them to the asset database while it builds (AssetDatabase::UsePrepared). A file
// that could not be made keeps its failure, which the load that asks for it throws, so the
// message is the one a load on the main thread would have given.
//
// Plain value; made on a worker, then moved to the main thread.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"

namespace stage {

struct PreparedAsset {
    std::string path;              // normalised content path
    std::shared_ptr<Asset> asset;  // null when making it failed
    std::exception_ptr error;      // why it failed (a ContentError)
};

using PreparedAssets = std::vector<PreparedAsset>;

}  // namespace stage
