// pulsereel — what `pulsereel render` was given: the user data the host app would send (one
// JSON text in the format ButtonGenerator.OnLoadUserData takes) and the choices a user makes in
// the editor before pressing export; record_from_input.h makes the export record of it.
//
// RenderInput comes from a user-data file in the host's format, from flags, or from the
// built-in sample (content/sample: its photos and song). ComposeUserData turns it into the
// message the host would send: a file's text as it is, or with the flags' fields written over
// it. `--transition` and `--particle` name a catalogue entry by the id the host sends or by its
// template's name; both are resolved against the catalogues given, and an id that neither
// catalogue nor the intake's special values know is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/shared/shared_records.h"

#include "src/slideshow/cut_plan.h"

namespace pulsereel {

struct RenderInput {
    std::string userDataFile;           // where the user data text came from; empty: flags only
    std::string userDataText;           // that file's text, sent unchanged when no flag adds to it
    std::vector<std::string> photos;    // --photos, in slideshow order
    std::optional<std::string> song;    // --song
    std::optional<std::string> canvas;  // --canvas
    std::string transition;             // --transition: a catalogue id or a template name
    std::string particle;               // --particle: a catalogue id or a template name
    std::optional<std::string> text;    // --text: the particle object's text
    std::string resolution = "FULLHD";  // --resolution
    float length = 0;                   // --length in seconds; 0: as the editor computes it
    std::optional<bool> watermark;      // --watermark; none: as the editor starts (on)
    std::optional<bool> motion;         // --motion; none: as the editor starts (on)
    std::optional<bool> random;         // --random; none: as the user data has it
    bool lengthFromSong = false;        // --length song: the song's length from its start
    std::optional<CutMode> cuts;        // --cuts beat|even; none: even
    float songStart = 0;                // --song-start in seconds
    std::optional<float> fadeOut;       // --fade-out in seconds; none: the record's default
};

// An input the export cannot start from (no photo loads, no song, an unknown id): the reason.
class RenderInputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One entry of a catalogue as `--transition`/`--particle` may name it.
struct CatalogueName {
    int id = 0;
    std::string name;  // its template's file name without ".json" ("zoom_punch")
};

// The ids the intake can resolve: the built-in entries (and the web ones it has) of each
// catalogue.
struct Catalogues {
    std::vector<CatalogueName> transitions;
    std::vector<CatalogueName> particles;
};

// The user data message and the record it reads back as.
struct UserDataMessage {
    std::string text;
    ThemeData data;
};

// The built-in sample: the first five photos of <content>/sample/photos in name order, its
// song, a twenty-second portrait show with Zoom Punch, Golden Bokeh and a title.
RenderInput SampleInput(const std::filesystem::path& contentFolder);
// Reads a user-data file; throws RenderInputError naming the file and the fault.
std::string ReadUserDataFile(const std::filesystem::path& file);
// The message for OnLoadUserData. Throws RenderInputError when the input has no photos or no
// song, a canvas shape other than P, S or L, or a transition or particle that cannot be resolved.
UserDataMessage ComposeUserData(const RenderInput& input, const Catalogues& catalogues);

}  // namespace pulsereel
