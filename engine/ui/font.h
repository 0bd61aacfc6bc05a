// stage — fonts: an ordered chain of font files that text falls back through.
//
// A Font is an asset naming font files: the first face that has a character draws it, so a
// chain of a Latin UI face, Noto faces for other scripts and Noto Color Emoji covers what
// users type. Families are found through fontconfig when the font is made; families that
// are not installed are logged and skipped. A character no face in the chain has is looked
// up through fontconfig at draw time (see FontLibrary). Immutable; any thread may read it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"

namespace stage {

class Font final : public Asset {
  public:
    // Throws std::runtime_error when no file is given.
    explicit Font(std::vector<std::string> files, std::string name = {});
    std::string_view TypeName() const override { return "Font"; }

    // Resolves each family to its installed file; throws std::runtime_error when none is
    // installed.
    static std::shared_ptr<Font> FromFamilies(const std::vector<std::string>& families,
                                              std::string name = {});
    // The UI chain: Noto Sans (or DejaVu Sans), Noto Sans Arabic, Noto Sans Hebrew,
    // Noto Sans Devanagari, Noto Sans Thai, Noto Color Emoji. Made once.
    static const std::shared_ptr<Font>& Default();
    // The file of `family` as installed, or "" when fontconfig has no such family.
    static std::string FindFamilyFile(const std::string& family);
    // A file of an installed font that has `codepoint`, or "".
    static std::string FindFileWithCharacter(char32_t codepoint);

    const std::vector<std::string>& files() const { return files_; }

  private:
    std::vector<std::string> files_;
};

}  // namespace stage
