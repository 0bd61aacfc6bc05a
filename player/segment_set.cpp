/*
 * Decides whether a pile of segment files makes one whole video and puts them in playing order.
 * SegmentSetFaults works in three stages, first settings and frame counts, then indices, then
 * frame ranges, and stops after a stage that found faults because the next one relies on it.
 * InSegmentOrder is meant for a set that passed.
 */
#include "player/segment_set.h"

#include <algorithm>
#include <map>

namespace pulsereel {
namespace {

// The settings the files of one video share, in words for the messages.
std::string SettingsText(const SegmentInfo& info) {
    // This text is also what SegmentSetFaults compares, so a setting left out of it can differ
    // between files unnoticed.
    return std::to_string(info.width) + "x" + std::to_string(info.height) + " at " +
           std::to_string(info.frameRate) + " fps, " + std::to_string(info.segments) +
           " segments of " + std::to_string(info.totalFrames) + " frames, " + info.video;
}

}  // namespace

std::vector<std::string> SegmentSetFaults(const std::vector<SegmentFile>& files) {
    std::vector<std::string> faults;
    if (files.empty()) return {"no segment files"};
    const SegmentFile& first = files.front();
    for (const SegmentFile& file : files) {
        // Each file is compared with the first one. Different records hide a difference in
        // settings, so a file gets one of these two messages at most.
        if (file.info.recordDigest != first.info.recordDigest)
            faults.push_back(file.path + " and " + first.path +
                             " are segments of different records (" + file.info.recordDigest +
                             " and " + first.info.recordDigest + ")");
        else if (SettingsText(file.info) != SettingsText(first.info))
            faults.push_back(file.path + " and " + first.path +
                             " were rendered with different settings (" + SettingsText(file.info) +
                             " and " + SettingsText(first.info) + ")");
        if (file.fileFrames != file.info.frames())
            faults.push_back(file.path + " is incomplete: it holds " +
                             std::to_string(file.fileFrames) + " of its " +
                             std::to_string(file.info.frames()) + " frames");
    }
    // From here on the files agree on segment count and total frames, so the first file's values
    // stand for all.
    if (!faults.empty()) return faults;

    std::map<int, const SegmentFile*> byIndex;
    for (const SegmentFile& file : files) {
        // emplace keeps the earlier file when an index repeats, which lets the message name both.
        auto [place, added] = byIndex.emplace(file.info.segment, &file);
        if (!added)
            faults.push_back("segment " + std::to_string(file.info.segment) +
                             " is given twice: " + place->second->path + " and " + file.path);
    }
    const int count = first.info.segments;
    for (int k = 1; k <= count; ++k)
        if (!byIndex.count(k))
            faults.push_back("segment " + std::to_string(k) + " of " + std::to_string(count) +
                             " is missing");
    if (!faults.empty()) return faults;

    // The map iterates by index, whatever order the files were given in. Ranges 0-60, 60-120 and
    // 120-210 pass for a total of 210; if the second started at 90, it would be reported against
    // 60.
    std::int64_t next = 0;
    for (const auto& [k, file] : byIndex) {
        if (file->info.firstFrame != next)
            faults.push_back(file->path + " (segment " + std::to_string(k) + ") starts at frame " +
                             std::to_string(file->info.firstFrame) + ", not " +
                             std::to_string(next));
        // Continues from the file's own end even after a fault, so one gap is not reported again
        // for each later segment.
        next = file->info.endFrame;
    }
    if (next != first.info.totalFrames)
        faults.push_back("the segments end at frame " + std::to_string(next) + ", not " +
                         std::to_string(first.info.totalFrames));
    return faults;
}

std::vector<SegmentFile> InSegmentOrder(std::vector<SegmentFile> files) {
    // std::sort may swap files with equal indices, which does not matter in a whole set, where
    // each index occurs once.
    std::sort(files.begin(), files.end(), [](const SegmentFile& a, const SegmentFile& b) {
        return a.info.segment < b.info.segment;
    });
    return files;
}

}  // namespace pulsereel
