// The photo changes a start of the slideshow makes: the cut plan of the record's song when
// "Cut to beat" is on and the song's analysis is there, otherwise none (the slides change on
// the even clock). The same record gives the same plan in the editor and the render scene.
#pragma once

#include <vector>

#include "src/export/export_controller.h"

// Empty for the even clock. Reads the photo count and length SetVideoDuration settled.
std::vector<double> PlannedSlideChanges(const ExportController& record);
