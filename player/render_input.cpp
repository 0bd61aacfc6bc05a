/*
 * Turns what the user asked for into the JSON message sent to the editor, and refuses input the
 * export could not start from. A RenderInput comes from SampleInput or from flags, with a file's
 * text read by ReadUserDataFile if there is one. ComposeUserData writes the flags' fields over
 * that text, resolving transition and particle names to ids, then parses the finished text again
 * and checks what it reads back. Because the checks run on that result, values from a file and
 * values from flags meet the same rules. Every refusal written here is a RenderInputError whose
 * text names the flag, file or field at fault.
 */
#include "player/render_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/content/json_number.h"
#include "src/slideshow/image_controller.h"

namespace pulsereel {

namespace fs = std::filesystem;

namespace {

// The intake's own values beside the catalogue ids: 0 is what a missing key reads as.
struct Kind {
    const char* what;      // "transition"
    const char* key;       // "transitionId"
    const char* specials;  // how the extra values read in a message
    // The ids accepted besides the catalogue's own. `specials` describes the same values in
    // messages, so the two must change together.
    std::vector<int> extra;
};

// RenderIntake::SelectionFault branches on these same ids, so a new special value needs a case
// there too.
const Kind kTransition{"transition",
                       "transitionId",
                       "0 the catalogue's fallback, -1 random mode, -2 one at random",
                       {0, -1, -2}};
const Kind kParticle{"particle", "particleId", "0 none, -1 one at random", {0, -1}};

// Builds the hint that ends a refusal, such as "5 blinds, 7 zoom_punch; also 0 none, -1 one at
// random", so the user can pick a valid value from the message itself.
std::string Known(const Kind& kind, const std::vector<CatalogueName>& entries) {
    std::string list;
    for (const CatalogueName& entry : entries)
        list += (list.empty() ? "" : ", ") + std::to_string(entry.id) + " " + entry.name;
    return std::string("the ") + kind.what + " catalogue has " +
           (list.empty() ? "no entries" : list) + "; also " + kind.specials;
}

// The special values are tried first, so 0 and -1 pass even when the catalogue is empty.
bool Resolvable(const Kind& kind, int id, const std::vector<CatalogueName>& entries) {
    if (std::find(kind.extra.begin(), kind.extra.end(), id) != kind.extra.end()) return true;
    return std::any_of(entries.begin(), entries.end(),
                       [id](const CatalogueName& entry) { return entry.id == id; });
}

// `--transition 5` or `--transition blinds`: the id the host would send.
int ResolveFlag(const std::string& flag, const std::string& value, const Kind& kind,
                const std::vector<CatalogueName>& entries) {
    int id = 0;
    const char* end = value.data() + value.size();
    // The value counts as an id only if the whole text is one integer: "5" does, while "5x" stops
    // early and is looked up as a name. A number too large for int also goes to the name lookup.
    auto [stop, error] = std::from_chars(value.data(), end, id);
    if (!value.empty() && error == std::errc() && stop == end) {
        // An integer the catalogue does not know is refused below without being tried as a name.
        if (Resolvable(kind, id, entries)) return id;
    } else {
        for (const CatalogueName& entry : entries)
            if (entry.name == value) return entry.id;
    }
    throw RenderInputError(flag + " " + value + ": neither an id nor a template name of the " +
                           kind.what + " catalogue (" + Known(kind, entries) + ")");
}

// Sets `key`, dropping keys that differ from it only in letter case: the intake would read
// those for the same field.
void Put(nlohmann::json& message, const std::string& key, nlohmann::json value) {
    // tolower is undefined for negative values other than EOF, so each char passes through
    // unsigned char first; a path or key may hold non-ASCII bytes.
    auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // erase returns the iterator after the removed entry, so the loop advances only when it keeps
    // one. With key "song", both "Song" and "song" go, and a single "song" is written afterwards.
    for (auto it = message.begin(); it != message.end();)
        it = lower(it.key()) == lower(key) ? message.erase(it) : std::next(it);
    message[key] = std::move(value);
}

}  // namespace

RenderInput SampleInput(const fs::path& contentFolder) {
    RenderInput input;
    // The extension is compared exactly, so ".JPG" is not picked up. A missing folder makes
    // directory_iterator throw.
    for (const auto& entry : fs::directory_iterator(contentFolder / "sample" / "photos"))
        if (entry.path().extension() == ".jpg") input.photos.push_back(entry.path().string());
    // Directory order is unspecified, so sorting has to come before the cut to five for each run
    // to use the same photos.
    std::sort(input.photos.begin(), input.photos.end());
    // Five photos at four seconds: a twenty-second show.
    if (input.photos.size() > 5) input.photos.resize(5);
    input.song = (contentFolder / "sample" / "songs" / "speeditup.ogg").string();
    input.canvas = "P";
    input.transition = "zoom_punch";
    input.particle = "golden_bokeh";
    input.text = "Summer memories";
    input.length = 20;
    return input;
}

std::string ReadUserDataFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw RenderInputError("cannot read the user data " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    // Read now, so that a file the intake could not read stops the run before it starts.
    try {
        // Only the exception matters here; the parsed record is dropped and the original text
        // returned, so ComposeUserData can still send it unchanged.
        ReadThemeData(text.str());
    } catch (const std::exception& e) {
        throw RenderInputError("the user data " + file.string() + ": " + e.what());
    }
    return text.str();
}

// Only photos, song, canvas, transition and particle go into the message; the other choices in
// RenderInput are not read here.
UserDataMessage ComposeUserData(const RenderInput& input, const Catalogues& catalogues) {
    const std::string source =
        input.userDataFile.empty() ? "the flags" : "the user data " + input.userDataFile;
    nlohmann::json message = nlohmann::json::object();
    if (!input.userDataText.empty()) {
        try {
            message = stage::ParseJsonText<nlohmann::json>(input.userDataText);
        } catch (const std::exception& e) {
            throw RenderInputError(source + ": " + e.what());
        }
    }
    // Records whether a flag changed the message, which decides below between the file's own text
    // and a new dump.
    bool added = false;
    auto put = [&](const std::string& key, nlohmann::json value) {
        Put(message, key, std::move(value));
        added = true;
    };
    // Given photos replace the file's whole "imagepath" rather than adding to it: a.jpg and b.jpg
    // become "a.jpg?b.jpg".
    if (!input.photos.empty()) {
        std::string joined;
        for (const std::string& photo : input.photos) {
            // The user data joins the paths with "?": one inside a path would split it in two.
            if (photo.find('?') != std::string::npos)
                throw RenderInputError("--photos " + photo +
                                       ": a path with \"?\" cannot be sent to the editor");
            joined += (joined.empty() ? "" : "?") + photo;
        }
        put("imagepath", joined);
    }
    if (input.song) put("song", *input.song);
    if (input.canvas) {
        put("canvasMode", *input.canvas);
    } else if (input.userDataText.empty()) {
        // A host always names the shape; flags without one ask for the portrait canvas.
        put("canvasMode", "P");
    }
    if (!input.transition.empty())
        put(kTransition.key,
            ResolveFlag("--transition", input.transition, kTransition, catalogues.transitions));
    if (!input.particle.empty())
        put(kParticle.key,
            ResolveFlag("--particle", input.particle, kParticle, catalogues.particles));

    UserDataMessage out;
    // Without a flag field the file's text goes out byte for byte; dumping it would lose its
    // spacing and key order.
    out.text = added || input.userDataText.empty() ? message.dump() : input.userDataText;
    try {
        out.data = ReadThemeData(out.text);
    } catch (const std::exception& e) {
        throw RenderInputError(source + ": " + e.what());
    }
    const ThemeData& data = out.data;
    // RenderIntake dereferences the song without testing it, so a message must pass these photo
    // and song checks before it is handed over.
    if (!data.imagepath || data.imagepath->empty())
        throw RenderInputError("no photos: give --photos, or \"imagepath\" in the user data");
    if (std::string refusal =
            ImageController::TooManyPhotos(ImageController::SplitPaths(*data.imagepath).size());
        !refusal.empty())
        throw RenderInputError(source + ": " + refusal);
    if (!data.song || data.song->empty())
        throw RenderInputError("no song: give --song, or \"song\" in the user data");
    // Without a shape the editor keeps its portrait canvas; a wrong one is a mistake.
    if (data.canvasMode && *data.canvasMode != "P" && *data.canvasMode != "S" &&
        *data.canvasMode != "L")
        throw RenderInputError(source + ": canvasMode \"" + *data.canvasMode +
                               "\" is not P, S or L");
    // Ids from a file never went through ResolveFlag, so they are checked here: -2 passes for a
    // transition but is refused for a particle. The tuples hold pointers because an initializer
    // list copies its elements, which would otherwise copy both catalogues.
    for (const auto& [kind, id, entries] :
         {std::tuple{&kTransition, data.transitionId, &catalogues.transitions},
          std::tuple{&kParticle, data.particleId, &catalogues.particles}})
        if (!Resolvable(*kind, id, *entries))
            throw RenderInputError(source + ": " + kind->key + " " + std::to_string(id) +
                                   " is unknown (" + Known(*kind, *entries) + ")");
    return out;
}

}  // namespace pulsereel
