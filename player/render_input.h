// pulsereel — what `pulsereel render` hands the app: the user data the host app would send,
// and the editor choices a user would make before pressing export.
//
// RenderInput is built from a user-data JSON file in the host's format, from flags, or from
// the built-in sample (content/sample: its photos and song). DeliverUserData is the one step
// that passes it into the running editor; it fills the export record as the intake and the
// editor's controls do (photos loaded as the slideshow loads them, the song decoded, the
// transition and particle templates by name, the text, canvas shape, resolution, length,
// motion, random mode and watermark switch). Main thread, with "MainMenu" running.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/shared/shared_records.h"

namespace pulsereel {

struct RenderInput {
    ThemeData data;          // song, imagepath ('?'-joined), canvasMode
    std::string transition;  // a template of templates/transitions; empty: the scene's
    std::string particle;    // a template of templates/particles; empty: none
    std::string text;        // the particle object's text
    std::string resolution = "FULLHD";
    float length = 0;  // total seconds; 0: two seconds a photo
    bool watermark = true;
    bool motion = true;
    bool random = false;
};

// An input the export cannot start from (no photo loads, no song, a bad name): the reason.
class RenderInputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The built-in sample: every photo of <content>/sample/photos in name order, and its song.
RenderInput SampleInput(const std::filesystem::path& contentFolder);
// Reads a user-data file; throws RenderInputError naming the file and the fault.
ThemeData ReadUserDataFile(const std::filesystem::path& file);
// The photo paths of the input, in slideshow order.
std::vector<std::string> PhotoPaths(const RenderInput& input);

// Passes the input into the editor. Throws RenderInputError when it cannot.
void DeliverUserData(const RenderInput& input, const std::filesystem::path& contentFolder);

}  // namespace pulsereel
