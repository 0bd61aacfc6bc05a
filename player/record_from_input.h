// pulsereel — the export record that `pulsereel render`'s flags or user data describe, made by
// the intake's rules: "imagepath" split at each "?" (empty pieces name no photo and are
// dropped), a canvas shape, and the catalogue ids the host sends (transition -1: random
// transitions; -2: one built-in transition drawn from the seed, never the last; 0 or none:
// the fallback, id 1; particle -1: one built-in effect drawn from the seed; 0 or none: no
// effect); the editor's own choices (text, length, motion, random mode, resolution,
// watermark, cuts on the beat, the song's start and fade) from the flags, as the editor starts
// without them; `--length song` reads the song's analysis (from the analysis cache). Throws
// RenderInputError for an input the record cannot be made from.
#pragma once

#include <cstdint>

#include "player/render_input.h"
#include "src/catalogue/built_in_catalogue.h"
#include "src/export/export_record.h"

namespace pulsereel {

ExportRecord RecordFromInput(const RenderInput& input, const BuiltInCatalogue& catalogue,
                             std::uint64_t seed);

}  // namespace pulsereel
