// pulsereel — the editor's development preview: photos from the command line.
//
//   pulsereel --scene MainMenu --photos a.jpg,b.jpg,c.jpg [--transition NAME] [--length S]
//             [--canvas P|S|L] [--song FILE] [--particle NAME [--text TEXT]]
//
// Until the host's user data reaches the editor, this fills the export record as the photo
// intake will (photo paths and photos, the total length, the transition template
// templates/transitions/NAME.json), enables the canvas shape, opens the editor's furniture
// and starts the slideshow, so that the editor can be looked at in the window and headless.
// Photos load as the slideshow loads them (at most 1080 pixels on their longer side); one
// that does not load is reported and skipped, as the intake does. The song goes to the music
// player as the intake hands it over. The particle object templates/particles/NAME.json is made
// under the composition's "Particle Parent" and fitted as the particle catalogue places its
// objects, showing TEXT as its title; this is the development path to a particle object until
// the catalogue is in the editor. Main thread.
#pragma once

#include <string>
#include <vector>

namespace pulsereel {

struct EditorPreviewOptions {
    std::vector<std::string> photos;
    std::string transition;  // empty: the scene's own transition
    float length = 0;        // total seconds; 0: two seconds a photo
    std::string canvas = "P";
    std::string song;      // a song file for the music player; empty: the scene's default song
    std::string particle;  // templates/particles/NAME.json; empty: no particle object
    std::string text;      // the particle object's title; empty: the template's own
};

// Throws std::runtime_error when the scene is not the editor, or the transition or the particle
// object does not load.
void StartEditorPreview(const EditorPreviewOptions& options);

}  // namespace pulsereel
