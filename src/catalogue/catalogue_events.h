// What the user-data intake, the two catalogues and their buttons tell the editor, which shows
// it: the catalogues know nothing of the editor's panels, marks and overlays. Class-wide per
// engine (catalogue::events), raised by whichever catalogue component it concerns.
#pragma once

#include <functional>

#include "engine/core/stage.h"
#include "src/shared/app_event.h"
#include "src/shared/view_records.h"

struct CatalogueEvents {
    // The user data arrived: the menus go, the first-run panel goes, the loading panel shows.
    AppEvent<> userDataArrived;
    // The record read and the preview cleared: its photos, song and shape go out now.
    AppEvent<> userDataDispatched;
    // The user data could not be taken in: the preview stays as it was.
    AppEvent<> userDataRefused;
    // A web template is loading (the preview's cover up) or has loaded or failed (down).
    AppEvent<bool> previewCoverWanted;
    // A choice made while the preview was paused set it playing again.
    AppEvent<> replayDismissed;
    // A particle effect's or a transition's button is now the selected one.
    AppEvent<ThemeButtons&> particleSelected;
    AppEvent<ThemeButtons&> transitionSelected;
    // Random transitions were switched on or off.
    AppEvent<> randomModeChanged;
    // The built-in sample starts off the device, where no host shows the editor's menus.
    AppEvent<> sampleStarted;
};

namespace catalogue {

inline stage::PerEngine<CatalogueEvents> events;

// Where the user's view of the button rows is: a web button within its thumbnail distance of
// it loads its thumbnail (the editor names the point; none: no thumbnail loads). Per engine.
inline stage::PerEngine<std::function<stage::Transform*()>> viewPoint;

}  // namespace catalogue
