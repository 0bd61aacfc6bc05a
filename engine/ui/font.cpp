/*
 * Turns family names and characters into font file paths by asking fontconfig, and gathers such
 * paths into an ordered chain. Both lookups build a pattern and pass it to MatchFile, which
 * accepts the closest answer only when it has the family or character asked for. The chain
 * builders resolve one family at a time, so the order of families becomes the order of files.
 */
#include "engine/ui/font.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>
#include <mutex>
#include <stdexcept>

#include "engine/core/log.h"

namespace stage {

namespace {

// Held by both lookups around all their fontconfig calls. It is not recursive, so MatchFile relies
// on its caller's lock and must not take it again.
std::mutex gFontconfigMutex;

FcConfig* Config() {
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

std::string MatchFile(FcPattern* pattern, const std::string& wantedFamily,
                      char32_t wantedCharacter) {
    // Both substitutions must come before the match: they apply the configured aliases and fill in
    // the defaults that FcFontMatch expects.
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(Config(), pattern, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        FcChar8* family = nullptr;
        FcCharSet* charset = nullptr;
        bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
        // fontconfig always answers with something; keep it only if it is what was asked.
        if (ok && !wantedFamily.empty())
            ok = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                 strcasecmp(reinterpret_cast<const char*>(family), wantedFamily.c_str()) == 0;
        if (ok && wantedCharacter)
            ok = FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
                 FcCharSetHasChar(charset, wantedCharacter);
        // The path belongs to the match, so it is copied out before the pattern is destroyed.
        if (ok) file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    return file;
}

}  // namespace

Font::Font(std::vector<std::string> files, std::string name)
    : Asset(std::move(name)), files_(std::move(files)) {
    // The parameter `name` has been moved from by now, so the message reads the asset's own name.
    if (files_.empty()) throw std::runtime_error("font '" + this->name() + "': no font files");
}

std::string Font::FindFamilyFile(const std::string& family) {
    std::lock_guard lock(gFontconfigMutex);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    std::string file = MatchFile(pattern, family, 0);
    FcPatternDestroy(pattern);
    return file;
}

std::string Font::FindFileWithCharacter(char32_t codepoint) {
    std::lock_guard lock(gFontconfigMutex);
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, codepoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    std::string file = MatchFile(pattern, "", codepoint);
    // The pattern holds its own reference to the set; this drops only ours.
    FcCharSetDestroy(charset);
    FcPatternDestroy(pattern);
    return file;
}

std::shared_ptr<Font> Font::FromFamilies(const std::vector<std::string>& families,
                                         std::string name) {
    std::vector<std::string> files;
    for (const std::string& family : families) {
        std::string file = FindFamilyFile(family);
        if (file.empty()) {
            Log::Warning("font '" + name + "': the family '" + family +
                         "' is not installed; skipped");
            continue;
        }
        files.push_back(std::move(file));
    }
    if (files.empty())
        throw std::runtime_error("font '" + name + "': none of its families is installed");
    return std::make_shared<Font>(std::move(files), std::move(name));
}

const std::shared_ptr<Font>& Font::Default() {
    static const std::shared_ptr<Font> font = [] {
        std::vector<std::string> families;
        // Probing first keeps families that are not installed from being logged as skipped. DejaVu
        // Sans is added unprobed, so if it is missing too, FromFamilies warns and goes on with the
        // rest, or throws when there is none.
        families.push_back(FindFamilyFile("Noto Sans").empty() ? "DejaVu Sans" : "Noto Sans");
        for (const char* f : {"Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans Devanagari",
                              "Noto Sans Thai", "Noto Color Emoji"})
            if (!FindFamilyFile(f).empty()) families.push_back(f);
        return FromFamilies(families, "UI");
    }();
    return font;
}

}  // namespace stage
