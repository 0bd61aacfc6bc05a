/*
 * Feeds VideoBeats into OnBeats, but returns no plan when no beat falls inside the video, where
 * OnBeats itself would give the even times.
 */
#include "src/slideshow/planned_slide_changes.h"

std::vector<double> PlannedSlideChanges(const ExportController& record) {
    if (record.cutMode != CutMode::Beat || !record.songAnalysis) return {};
    const double length = record.slideCompleteDuration;
    const auto photos = static_cast<int>(record.selectedImagesSprites.size());
    const std::vector<CutBeat> beats =
        CutPlan::VideoBeats(*record.songAnalysis, record.songStart, length);
    if (beats.empty()) return {};
    return CutPlan::OnBeats(beats, length, photos);
}
