// stage — the base of shared data: textures, sprites, materials, clips, templates, bundles.
//
// Assets are owned through std::shared_ptr by whoever loaded or made them (the asset
// database, a bundle, or the component that created one at run time). Components refer to
// assets they do not own with Ref<T>, which reads empty once the asset is unloaded.
// Assets may be built on worker threads and are then handed to the main thread.
#pragma once

#include <string>

#include "engine/core/object.h"

namespace stage {

class Asset : public Object {
  public:
    Asset() = default;
    explicit Asset(std::string name) : Object(std::move(name)) {}
    std::string_view TypeName() const override { return "Asset"; }

    // The content path it was loaded from ("templates/snow.json"); empty for run-time assets.
    const std::string& contentPath() const { return contentPath_; }
    void SetContentPath(std::string path) { contentPath_ = std::move(path); }

  private:
    std::string contentPath_;
};

}  // namespace stage
