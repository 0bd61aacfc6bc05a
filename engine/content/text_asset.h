// stage — a text or raw file from content: sample data, catalogues, notes.
//
// Owned by shared_ptr; immutable once loaded, so any thread may read it.
#pragma once

#include <string>

#include "engine/core/asset.h"

namespace stage {

class TextAsset final : public Asset {
  public:
    TextAsset(std::string name, std::string text)
        : Asset(std::move(name)), text_(std::move(text)) {}
    std::string_view TypeName() const override { return "TextAsset"; }

    // The file's bytes as they are (UTF-8 for text files).
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace stage
