// RecordIntake — an export record made ready for the render scene without the editor: its
// transition, particle effect and random plan resolved to templates (built-in catalogue ids
// and template names, or content bundles), and then written into ExportController as the
// editor's controls would have written it, so that the render scene's set-up reads the same
// record either way.
//
// PreparedExport holds what it resolved and loaded strongly (templates, bundles, photos, the
// song) for as long as the render runs. Random choices come from the record's seed: one record
// gives one plan in every run. Main thread.
#pragma once

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/song_analysis.h"
#include "engine/content/bundle.h"
#include "engine/content/template.h"
#include "engine/render/sprite.h"
#include "src/catalogue/built_in_catalogue.h"
#include "src/export/export_controller.h"
#include "src/export/export_record.h"

// A record whose theme or plan cannot be resolved: the field and why.
class RecordIntakeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PreparedExport {
    ExportRecord record;
    stage::Ref<stage::Template> transition;  // empty: the render scene's own
    stage::Ref<stage::Template> particle;    // empty: no particle effect
    std::deque<ExportController::RandomTransition> randomPlan;
    // What keeps the templates above loaded: the built-in ones, and the bundles opened for a
    // theme (which hold their own templates).
    std::vector<std::shared_ptr<stage::Template>> held;
    std::vector<stage::Ref<stage::Bundle>> bundles;
    std::vector<std::shared_ptr<stage::Sprite>> photos;  // the photos that loaded, in order
    std::shared_ptr<stage::AudioClip> song;
    // The song's beats, for a record that cuts on them (none: the cuts stay even).
    std::shared_ptr<const stage::SongAnalysis> songAnalysis;
};

// Resolves the record's themes and, in random mode, its plan for `loadedPhotos` photos (a plan
// the record holds, or one drawn from its seed). Throws RecordIntakeError naming the field.
void ResolveThemes(PreparedExport& prepared, const BuiltInCatalogue& catalogue,
                   std::size_t loadedPhotos);

// Writes the prepared export into the record the render scene reads, and the watermark choice
// into the stored flag the render scene shows it by.
void ApplyToExportController(const PreparedExport& prepared, ExportController& controller);

// The random plan drawn from `seed`: one id for each of `changes` photo changes, from 1 up to
// the catalogue's count less one (as the editor draws it; 1 when there are fewer than three).
std::vector<int> DrawRandomPlan(std::uint64_t seed, std::size_t changes, std::size_t count);
