/*
 * Builds an export record in layers: the input is first composed into the host's message, whose
 * photos, song, canvas and catalogue ids fill the record, and the editor's choices from the flags
 * are laid over that. Later steps may replace earlier values, so their order matters. Ids to be
 * drawn depend on the seed alone, so one seed and one catalogue give the same record choices
 * again. The finished record is checked as a whole before it is returned.
 */
#include "player/record_from_input.h"

#include "engine/audio/song_analysis_cache.h"
#include "src/music/song_fit.h"

#include "src/catalogue/record_intake.h"

namespace pulsereel {
namespace {

std::vector<CatalogueName> Names(const std::vector<BuiltInCatalogue::Entry>& entries) {
    std::vector<CatalogueName> names;
    for (const auto& entry : entries) names.push_back({entry.id, entry.name});
    return names;
}

// One built-in entry drawn from `seed`, from all but the last `spare` of them.
int Drawn(std::uint64_t seed, const std::vector<BuiltInCatalogue::Entry>& entries,
          std::size_t spare) {
    // With 5 entries and 1 spare the draw is among the first 4. When there are no more entries
    // than spares the whole list is used, so a list of one still yields its entry.
    const std::size_t count = entries.size() > spare ? entries.size() - spare : entries.size();
    if (count == 0) throw RenderInputError("the catalogue has nothing to draw from");
    // A plan of one change over count + 1 entries draws from 1 to count.
    const int position = DrawRandomPlan(seed, 1, count + 1).at(0) - 1;
    return entries.at(static_cast<std::size_t>(position)).id;
}

}  // namespace

ExportRecord RecordFromInput(const RenderInput& input, const BuiltInCatalogue& catalogue,
                             std::uint64_t seed) {
    Catalogues names{Names(catalogue.transitions()), Names(catalogue.particles())};
    const UserDataMessage message = ComposeUserData(input, names);
    const ThemeData& data = message.data;

    ExportRecord record;
    record.seed = seed;
    const std::string& joined = *data.imagepath;
    for (std::size_t start = 0; start <= joined.size();) {
        const std::size_t end = std::min(joined.find('?', start), joined.size());
        if (end > start) record.photos.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    record.song = *data.song;
    // Any other canvas mode leaves the record's default.
    if (data.canvasMode == "S") record.canvas = CanvasMode::S;
    if (data.canvasMode == "L") record.canvas = CanvasMode::L;

    if (data.transitionId == -1) {
        record.random = true;
    } else if (data.transitionId == -2) {
        record.transition = ThemeChoice::Id(Drawn(seed, catalogue.transitions(), 1));
    } else {
        record.transition = ThemeChoice::Id(data.transitionId == 0 ? 1 : data.transitionId);
    }
    if (data.particleId == -1)
        record.particle = ThemeChoice::Id(Drawn(seed, catalogue.particles(), 0));
    else if (data.particleId != 0)
        record.particle = ThemeChoice::Id(data.particleId);

    if (input.text) record.text = *input.text;
    record.length = input.length;
    // Any value but SD and HD, an absent one included, means FULLHD.
    record.resolution = input.resolution == "SD"   ? VideoResolution::SD
                        : input.resolution == "HD" ? VideoResolution::HD
                                                   : VideoResolution::FULLHD;
    record.watermark = input.watermark.value_or(true);
    record.motion = input.motion.value_or(true);
    // A flag given outright wins over the random mode that transition -1 set above.
    if (input.random) record.random = *input.random;
    if (input.cuts) record.cuts = *input.cuts;
    record.songStart = input.songStart;
    if (input.fadeOut) record.fadeOut = *input.fadeOut;
    // Replaces the length copied above. It has to follow the photos and the song's start, since
    // the fit depends on both; the count is of photos named, as none has been loaded yet.
    if (input.lengthFromSong) {
        const stage::SongAnalysis analysis =
            stage::SongAnalysisCache(stage::SongAnalysisCache::DefaultFolder())
                .Get(record.song)
                .analysis;
        record.length = SongFit::Length(analysis, record.songStart, record.photos.size());
    }
    // ExportRecordError serves only to word the list of faults; callers get the type they already
    // handle for bad input.
    if (const std::vector<std::string> faults = record.Faults(); !faults.empty())
        throw RenderInputError(ExportRecordError(faults).what());
    return record;
}

}  // namespace pulsereel
