/*
 * Turns an ExportRecord into JSON and back, and checks the record's own rules. Reading runs from
 * FromText to FromJson, where a Reader fills a record that begins with its defaults and adds
 * faults to one shared list. Faults() then adds those that depend on the values themselves or on
 * several fields together, and a list that is not empty is thrown as one ExportRecordError. ToJson
 * writes the other way; its member and enum names must stay in step with those FromJson accepts,
 * or a saved record would not read back.
 */
#include "src/export/export_record.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "engine/content/json_number.h"
#include "src/shared/app_constant.h"

namespace {

using Json = nlohmann::json;

std::string Joined(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& fault : faults) text += (text.empty() ? "" : "; ") + fault;
    return text;
}

// The last case breaks to the shared return, so a value outside the enum is written as "P" too.
// FromJson's "canvas" choice must accept these names.
const char* CanvasName(CanvasMode mode) {
    switch (mode) {
        case CanvasMode::S:
            return "S";
        case CanvasMode::L:
            return "L";
        case CanvasMode::P:
            break;
    }
    return "P";
}

const char* ResolutionName(VideoResolution resolution) {
    switch (resolution) {
        case VideoResolution::SD:
            return "SD";
        case VideoResolution::HD:
            return "HD";
        case VideoResolution::FULLHD:
            break;
    }
    return "FULLHD";
}

// Faults() tests the motion type against this list but spells the names out in its message, so a
// new type has to be added in both places.
constexpr const char* kMotionTypes[] = {AppConstant::MotionX, "MotionY", "MotionD"};

// The mirror of Reader::Theme: the member written tells the reader which kind it is, and None
// becomes null, which the reader takes as no theme.
nlohmann::ordered_json ThemeJson(const ThemeChoice& theme) {
    switch (theme.kind) {
        case ThemeChoice::Kind::Id:
            return {{"id", theme.id}};
        case ThemeChoice::Kind::Name:
            return {{"name", theme.name}};
        case ThemeChoice::Kind::Bundle: {
            nlohmann::ordered_json json = {{"bundle", theme.bundle}};
            // An empty template name is left out: a bundle without "template" reads back with an
            // empty name, so the two choices compare equal.
            if (!theme.name.empty()) json["template"] = theme.name;
            return json;
        }
        case ThemeChoice::Kind::None:
            break;
    }
    return nullptr;
}

// None becomes null rather than a missing member; Reader::OptionalNumber reads null back as none.
template <class T>
nlohmann::ordered_json Optional(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// A catalogue id: a whole number above 0 that fits an int.
bool CatalogueId(const Json& json, int& id) {
    // The range is tested on 64 bits before narrowing, so 4294967299 is refused instead of
    // wrapping to 3. The type test comes first because get() throws on a text, and it also refuses
    // 3.0, which is held as a floating-point number.
    if (!json.is_number_integer() || json.get<std::int64_t>() <= 0 ||
        json.get<std::int64_t>() > std::numeric_limits<int>::max())
        return false;
    id = json.get<int>();
    return true;
}

// Reads the members of one JSON object into a record, noting each fault with its field's
// path instead of stopping at the first.
class Reader {
  public:
    explicit Reader(std::vector<std::string>& faults) : faults_(faults) {}

    void Fault(const std::string& field, const std::string& what) {
        faults_.push_back(field + ": " + what);
    }

    // The members of `object` that are not `known` are faults: a misspelt member would
    // otherwise be dropped without a word.
    void OnlyKnown(const Json& object, const std::string& prefix,
                   std::initializer_list<const char*> known) {
        // `prefix` gives the path of a nested object: an unknown "sped" inside "motion" is
        // reported as "motion.sped: not a field of the record".
        for (const auto& [key, value] : object.items()) {
            bool found = false;
            for (const char* name : known) found = found || key == name;
            if (!found) Fault(prefix + key, "not a field of the record");
        }
    }

    // Like the other member readers, this leaves `out` alone when the member is missing or of the
    // wrong type, so the record keeps its default. Null counts as a wrong type, except in Theme
    // and OptionalNumber, which take it as none. `field` replaces `key` in the fault for a nested
    // member.
    void Text(const Json& object, const char* key, std::string& out,
              const std::string& field = {}) {
        if (const Json* value = Member(object, key)) {
            if (value->is_string())
                out = value->get<std::string>();
            else
                Fault(field.empty() ? key : field, "a text");
        }
    }
    void Flag(const Json& object, const char* key, bool& out, const std::string& field = {}) {
        if (const Json* value = Member(object, key)) {
            if (value->is_boolean())
                out = value->get<bool>();
            else
                Fault(field.empty() ? key : field, "true or false");
        }
    }
    void Number(const Json& object, const char* key, float& out, const std::string& field = {}) {
        if (const Json* value = Member(object, key)) {
            if (value->is_number() && std::isfinite(value->get<double>()))
                out = value->get<float>();
            else
                Fault(field.empty() ? key : field, "a number");
        }
    }
    void OptionalNumber(const Json& object, const char* key, std::optional<float>& out) {
        const Json* value = Member(object, key);
        if (!value || value->is_null()) return;
        float number = 0;
        // Number checks the type and reports the fault; the value goes through a local so that a
        // text, for instance, is faulted without turning none into 0.
        Number(object, key, number);
        if (value->is_number()) out = number;
    }
    // Stores the position of the text in `allowed`, which the caller casts to an enum, so the list
    // has to follow the enum's numeric order. For "HD" in {"SD", "HD", "FULLHD"} the loop passes
    // "SD" at i = 0 and stores 1.
    void Choice(const Json& object, const char* key, std::initializer_list<const char*> allowed,
                int& index) {
        const Json* value = Member(object, key);
        if (!value) return;
        if (value->is_string()) {
            int i = 0;
            for (const char* name : allowed) {
                if (*value == name) {
                    index = i;
                    return;
                }
                ++i;
            }
        }
        std::string list;
        for (const char* name : allowed) list += (list.empty() ? "" : ", ") + std::string(name);
        Fault(key, "one of " + list);
    }
    void Theme(const Json& object, const char* key, ThemeChoice& out) {
        const Json* value = Member(object, key);
        if (!value || value->is_null()) return;
        const std::string field = key;
        if (!value->is_object()) {
            Fault(field, "{\"id\": N}, {\"name\": \"template\"} or {\"bundle\": \"path\"}");
            return;
        }
        OnlyKnown(*value, field + ".", {"id", "name", "bundle", "template"});
        const int kinds =
            value->contains("id") + value->contains("name") + value->contains("bundle");
        // Tested apart from the count of kinds: {"id": 3, "template": "x"} has exactly one kind
        // and is still faulted.
        if (value->contains("template") && !value->contains("bundle"))
            Fault(field + ".template", "only with a bundle");
        if (kinds != 1) {
            Fault(field, "exactly one of id, name and bundle");
            return;
        }
        if (value->contains("id")) {
            int id = 0;
            if (CatalogueId((*value)["id"], id))
                out = ThemeChoice::Id(id);
            else
                Fault(field + ".id", "a catalogue id, a whole number above 0");
            return;
        }
        if (value->contains("name")) {
            const Json& name = (*value)["name"];
            if (name.is_string() && !name.get<std::string>().empty())
                out = ThemeChoice::Name(name.get<std::string>());
            else
                Fault(field + ".name", "a template name");
            return;
        }
        const Json& bundle = (*value)["bundle"];
        std::string templateName;
        Text(*value, "template", templateName, field + ".template");
        if (bundle.is_string() && !bundle.get<std::string>().empty())
            out = ThemeChoice::Bundle(bundle.get<std::string>(), templateName);
        else
            Fault(field + ".bundle", "a content bundle's path");
    }
    // A list member (`listIs` when it is none): each item read by `read`, which is false for
    // an item that is not `itemIs`.
    template <class T, class Read>
    void List(const Json& object, const char* key, const std::string& listIs,
              const std::string& itemIs, std::vector<T>& out, Read read) {
        const Json* value = Member(object, key);
        if (!value) return;
        if (!value->is_array()) {
            Fault(key, listIs);
            return;
        }
        // The list read replaces what `out` held. A faulted item is skipped and later ones move
        // down: ["a.jpg", 5, ""] is stored as two texts, the empty one at 1 instead of 2. FromJson
        // drops the record's own faults for a field that already failed to read, so that shifted
        // index is not reported.
        out.clear();
        for (std::size_t i = 0; i < value->size(); ++i) {
            T item{};
            if (read((*value)[i], item))
                out.push_back(std::move(item));
            else
                Fault(std::string(key) + "[" + std::to_string(i) + "]", "a " + itemIs);
        }
    }
    void TextList(const Json& object, const char* key, std::vector<std::string>& out) {
        List(object, key, "a list of texts", "text", out, [](const Json& item, std::string& text) {
            if (!item.is_string()) return false;
            text = item.get<std::string>();
            return true;
        });
    }
    void IdList(const Json& object, const char* key, std::vector<int>& out) {
        List(object, key, "a list of transition ids", "transition id, a whole number above 0", out,
             CatalogueId);
    }
    void Seed(const Json& object, const char* key, std::uint64_t& out) {
        const Json* value = Member(object, key);
        if (!value) return;
        // Tried first because it covers the full 64 bits, where the signed read below stops short
        // of 2^63. The second branch takes non-negative numbers held as signed, as in a value
        // built in code from an int.
        if (value->is_number_unsigned())
            out = value->get<std::uint64_t>();
        else if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
            out = static_cast<std::uint64_t>(value->get<std::int64_t>());
        else
            Fault(key, "a whole number of 0 or more");
    }

  private:
    // The result points into `object`, so it is valid only while that value lives unchanged.
    static const Json* Member(const Json& object, const char* key) {
        auto found = object.find(key);
        return found == object.end() ? nullptr : &*found;
    }
    std::vector<std::string>& faults_;
};

}  // namespace

// The base class is constructed before faults_, so Joined() reads the list before it is moved
// from.
ExportRecordError::ExportRecordError(std::vector<std::string> faults)
    : std::runtime_error("the export record " + Joined(faults)), faults_(std::move(faults)) {}

float ExportRecord::VideoSeconds() const {
    // Three photos with length 0 give 3 × 2 = 6 seconds. A negative or NaN length fails the test
    // too and takes this path, so Faults() can call this on a record it has already faulted.
    return length > 0 ? length : AppConstant::VIDEODUARAION * static_cast<float>(photos.size());
}

std::vector<std::string> ExportRecord::Faults() const {
    std::vector<std::string> faults;
    auto fault = [&faults](const std::string& field, const std::string& what) {
        faults.push_back(field + ": " + what);
    };
    if (photos.empty()) fault("photos", "at least one photo");
    if (const std::string tooMany = ImageController::TooManyPhotos(photos.size()); !tooMany.empty())
        fault("photos", tooMany);
    for (std::size_t i = 0; i < photos.size(); ++i)
        if (photos[i].empty()) fault("photos[" + std::to_string(i) + "]", "an empty path");
    if (song.empty()) fault("song", "a song's path");
    bool knownMotion = false;
    for (const char* type : kMotionTypes) knownMotion = knownMotion || motionType == type;
    if (!knownMotion) fault("motion.type", "one of MotionX, MotionY, MotionD");
    // isfinite is needed because NaN makes every ordered comparison false, so `<= 0` alone would
    // let it through. The other float rules start the same way.
    if (!std::isfinite(motionSpeed) || motionSpeed <= 0) fault("motion.speed", "above 0");
    if (beatStrength && !std::isfinite(*beatStrength)) fault("beatStrength", "a number");
    if (particleAmount && !std::isfinite(*particleAmount)) fault("particleAmount", "a number");
    // The shortest length that may be set: five photos make it 10, so a length of 8 is faulted,
    // while 0 passes because it asks for the default.
    const float floor = AppConstant::VIDEODUARAION * static_cast<float>(photos.size());
    if (!std::isfinite(length) || length < 0)
        fault("length", "seconds, 0 or more");
    else if (length > 0 && (length < floor || length > ImageController::kLongestVideoSeconds))
        fault("length", "between " + std::to_string(static_cast<int>(floor)) + " s (two seconds " +
                            "a photo) and " +
                            std::to_string(ImageController::kLongestVideoSeconds) + " s");
    if (!random && !randomPlan.empty()) fault("randomPlan", "only with random transitions");
    // An empty plan is allowed. Four photos change three times, so their plan needs three ids.
    // With no photos, photos.size() - 1 would wrap to a huge number, which the `> 1` test keeps
    // out of the comparison.
    if (random && !randomPlan.empty() && photos.size() > 1 &&
        randomPlan.size() != photos.size() - 1)
        fault("randomPlan", std::to_string(randomPlan.size()) +
                                " transitions; one for each change of photo (" +
                                std::to_string(photos.size() - 1) + ")");
    if (!std::isfinite(songStart) || songStart < 0 || songStart > kLatestSongStartSeconds)
        fault("songStart", "seconds into the song, 0 to " +
                               std::to_string(static_cast<int>(kLatestSongStartSeconds)));
    // Without photos the length is unknown, and that is the photos' fault.
    if (!std::isfinite(fadeOut) || fadeOut < 0 || (!photos.empty() && fadeOut > VideoSeconds()))
        fault("fadeOut", "seconds, 0 up to the video's length");
    return faults;
}

// ordered_json keeps the members in the order written here. A finite float is held as a double, so
// reading it back and narrowing gives the same float.
nlohmann::ordered_json ExportRecord::ToJson() const {
    return {{"photos", photos},
            {"song", song},
            {"canvas", CanvasName(canvas)},
            {"resolution", ResolutionName(resolution)},
            {"transition", ThemeJson(transition)},
            {"particle", ThemeJson(particle)},
            {"text", text},
            {"motion", {{"enabled", motion}, {"type", motionType}, {"speed", motionSpeed}}},
            {"beat", beat},
            {"beatStrength", Optional(beatStrength)},
            {"particleAmount", Optional(particleAmount)},
            {"length", length},
            {"watermark", watermark},
            {"random", random},
            {"randomPlan", randomPlan},
            {"seed", seed},
            {"cuts", cuts == CutMode::Beat ? "beat" : "even"},
            {"songStart", songStart},
            {"fadeOut", fadeOut}};
}

ExportRecord ExportRecord::FromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw ExportRecordError({"a JSON object"});
    std::vector<std::string> faults;
    Reader read(faults);
    read.OnlyKnown(json, "",
                   {"photos", "song", "canvas", "resolution", "transition", "particle", "text",
                    "motion", "beat", "beatStrength", "particleAmount", "length", "watermark",
                    "random", "randomPlan", "seed", "cuts", "songStart", "fadeOut"});
    ExportRecord record;
    read.TextList(json, "photos", record.photos);
    read.Text(json, "song", record.song);
    // Starting from the default's number keeps the default when "canvas" is missing or faulted.
    // The cast back needs P, S and L to be 0, 1 and 2 in CanvasMode; resolution and cuts below
    // depend on their own lists in the same way.
    int canvas = static_cast<int>(record.canvas);
    read.Choice(json, "canvas", {"P", "S", "L"}, canvas);
    record.canvas = static_cast<CanvasMode>(canvas);
    int resolution = static_cast<int>(record.resolution);
    read.Choice(json, "resolution", {"SD", "HD", "FULLHD"}, resolution);
    record.resolution = static_cast<VideoResolution>(resolution);
    read.Theme(json, "transition", record.transition);
    read.Theme(json, "particle", record.particle);
    read.Text(json, "text", record.text);
    if (auto motion = json.find("motion"); motion != json.end()) {
        if (motion->is_object()) {
            read.OnlyKnown(*motion, "motion.", {"enabled", "type", "speed"});
            read.Flag(*motion, "enabled", record.motion, "motion.enabled");
            read.Text(*motion, "type", record.motionType, "motion.type");
            read.Number(*motion, "speed", record.motionSpeed, "motion.speed");
        } else {
            read.Fault("motion", "{\"enabled\": true, \"type\": \"MotionX\", \"speed\": 1}");
        }
    }
    read.Flag(json, "beat", record.beat);
    read.OptionalNumber(json, "beatStrength", record.beatStrength);
    read.OptionalNumber(json, "particleAmount", record.particleAmount);
    read.Number(json, "length", record.length);
    read.Flag(json, "watermark", record.watermark);
    read.Flag(json, "random", record.random);
    read.IdList(json, "randomPlan", record.randomPlan);
    read.Seed(json, "seed", record.seed);
    int cuts = static_cast<int>(record.cuts);
    read.Choice(json, "cuts", {"even", "beat"}, cuts);
    record.cuts = static_cast<CutMode>(cuts);
    read.Number(json, "songStart", record.songStart);
    read.Number(json, "fadeOut", record.fadeOut);
    // The value's own rules, for the members that did read: a member that did not keeps its
    // default, which says nothing of what the user wrote.
    const std::vector<std::string> unread = faults;
    // `unread` is a copy because this loop appends to `faults`. Comparing with the growing list
    // would hide "photos[1]: an empty path" after "photos[0]: an empty path".
    for (std::string& fault : record.Faults()) {
        // Cutting at ':' or '[' leaves the field: "photos: at least one photo" becomes "photos",
        // and is dropped if "photos[0]: a text" was noted, since the skipped item may be why the
        // list is empty.
        const std::string field = fault.substr(0, fault.find_first_of(":["));
        bool faulted = false;
        for (const std::string& earlier : unread) faulted = faulted || earlier.rfind(field, 0) == 0;
        if (!faulted) faults.push_back(std::move(fault));
    }
    if (!faults.empty()) throw ExportRecordError(std::move(faults));
    return record;
}

ExportRecord ExportRecord::FromText(const std::string& text) {
    Json json;
    try {
        json = stage::ParseJsonText<Json>(text);
    } catch (const stage::JsonTextError& e) {
        // Rethrown as ExportRecordError so that a caller handles a text that is no JSON like any
        // other bad record.
        throw ExportRecordError({std::string("not JSON (") + e.what() + ")"});
    }
    return FromJson(json);
}
