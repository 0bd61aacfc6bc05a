// ExportRecord — the video to make, as one plain value: everything the user chose that the
// render scene needs, with a JSON form that can be saved, sent and read back.
//
// It holds choices, not loaded things: photo and song paths, the transition and particle
// effect as the user named them (a catalogue id, a template name or a content bundle), the
// random plan as transition ids, and the seed that makes random choices repeatable. Reading it
// from JSON checks every field once and reports every fault together, each named by its field
// ("resolution: one of SD, HD, FULLHD"); a record that read without error is one the render
// scene can start from as far as the record alone can tell (whether a file opens or an id is in
// a catalogue is for the loaders to say).
//
// The JSON form (members in this order; a member left out takes its default):
//   {"photos": ["a.jpg", "b.jpg"], "song": "s.mp3", "canvas": "P", "resolution": "FULLHD",
//    "transition": {"id": 3}, "particle": {"name": "snowfall"}, "text": "Hello",
//    "motion": {"enabled": true, "type": "MotionX", "speed": 1}, "beat": false,
//    "beatStrength": null, "particleAmount": null, "length": 0, "watermark": true,
//    "random": false, "randomPlan": [], "seed": 0, "cuts": "even", "songStart": 0,
//    "fadeOut": 1}
// A theme is {"id": N}, {"name": "zoom_punch"} or {"bundle": "path", "template": "name"};
// null or left out is none. A length of 0 means two seconds a photo. "cuts" is "even" (photo
// k at k × length / photos) or "beat" (the changes moved onto the song's strong beats);
// "songStart" is where in the song the video starts it; "fadeOut" the seconds over which the
// sound fades out at the video's end (0: none).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/shared/shared_types.h"
#include "src/slideshow/cut_plan.h"
#include "src/slideshow/image_controller.h"

// A record that does not read: every fault found, joined by "; ".
class ExportRecordError : public std::runtime_error {
  public:
    explicit ExportRecordError(std::vector<std::string> faults);
    const std::vector<std::string>& faults() const { return faults_; }

  private:
    std::vector<std::string> faults_;
};

// A transition or particle effect as the user chose it.
struct ThemeChoice {
    enum class Kind { None, Id, Name, Bundle };
    Kind kind = Kind::None;
    int id = 0;          // Kind::Id: the catalogue id the host sends
    std::string name;    // Kind::Name: the template's name; Kind::Bundle: the template inside
    std::string bundle;  // Kind::Bundle: the content bundle's path

    static ThemeChoice None() { return {}; }
    static ThemeChoice Id(int id) { return {Kind::Id, id, {}, {}}; }
    static ThemeChoice Name(std::string name) { return {Kind::Name, 0, std::move(name), {}}; }
    static ThemeChoice Bundle(std::string path, std::string templateName = {}) {
        return {Kind::Bundle, 0, std::move(templateName), std::move(path)};
    }
    bool operator==(const ThemeChoice&) const = default;
};

struct ExportRecord {
    std::vector<std::string> photos;  // in slideshow order
    std::string song;
    CanvasMode canvas = CanvasMode::P;
    VideoResolution resolution = VideoResolution::FULLHD;
    ThemeChoice transition;
    ThemeChoice particle;
    std::string text;
    bool motion = true;
    std::string motionType = "MotionX";
    float motionSpeed = 1;
    bool beat = false;
    // The beat and simulation sliders; none: the particle effect keeps its template's values.
    std::optional<float> beatStrength;
    std::optional<float> particleAmount;
    float length = 0;  // seconds; 0: two seconds a photo
    bool watermark = true;
    bool random = false;
    std::vector<int> randomPlan;  // transition ids, one for each change of photo
    std::uint64_t seed = 0;
    CutMode cuts = CutMode::Even;
    float songStart = 0;  // seconds into the song
    float fadeOut = kDefaultFadeOutSeconds;

    static constexpr float kDefaultFadeOutSeconds = 1;
    static constexpr float kLatestSongStartSeconds = 36000;

    bool operator==(const ExportRecord&) const = default;

    // The faults of the record, each naming its field; empty when it can be rendered.
    std::vector<std::string> Faults() const;
    // The length the video will have: `length`, or two seconds a photo when it is 0.
    float VideoSeconds() const;

    nlohmann::ordered_json ToJson() const;
    // Throws ExportRecordError with every fault of the value, its members and their types.
    static ExportRecord FromJson(const nlohmann::json& json);
    // Parses `text` first; a text that is no JSON is a fault too.
    static ExportRecord FromText(const std::string& text);
};
