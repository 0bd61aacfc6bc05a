// The recorder's timeline rules: origin, skipped and repeated frames, early and late sound,
// and the silence that ends the sound with the last frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/recording_timeline.h"

namespace stage::testing {
namespace {

// One event offered to the timeline: a frame (samples 0) or a block of sound.
struct Event {
    double time;
    std::int64_t samples = 0;
};

// What the timeline decided, in a form a table can spell out: "f0" a frame at number 0,
// "r1-3" repeats of the previous frame at numbers 1 and 2, "skip" a frame whose number is
// taken; "hold", "drop", "s480+1600" a block after 480 frames of silence, "1600-100" a block
// without its first 100 frames; "end+N" the padding at the finish.
std::vector<std::string> Place(const std::vector<Event>& events) {
    RecordingTimeline timeline(30, 48000);
    std::vector<std::string> out;
    std::vector<Event> held;
    auto sound = [&](const Event& e) {
        const SoundPlacement p = timeline.PlaceSound(e.time, e.samples);
        switch (p.action) {
            case SoundAction::Hold:
                held.push_back(e);
                out.push_back("hold");
                break;
            case SoundAction::Drop:
                out.push_back("drop");
                break;
            case SoundAction::Write:
                out.push_back((p.silenceBefore ? "s" + std::to_string(p.silenceBefore) + "+" : "") +
                              std::to_string(e.samples) +
                              (p.skipFrames ? "-" + std::to_string(p.skipFrames) : ""));
        }
    };
    for (const Event& e : events) {
        if (e.samples > 0) {
            sound(e);
            continue;
        }
        const bool first = !timeline.hasOrigin();
        const FramePlacement p = timeline.PlaceFrame(e.time);
        if (first) {
            const std::vector<Event> again = std::move(held);
            held.clear();
            for (const Event& h : again) sound(h);
        }
        if (!p.keep) {
            out.push_back("skip");
            continue;
        }
        if (p.repeats() > 0)
            out.push_back("r" + std::to_string(p.repeatFrom) + "-" + std::to_string(p.repeatUntil));
        out.push_back("f" + std::to_string(p.index));
    }
    out.push_back("end+" + std::to_string(timeline.EndPadding()));
    return out;
}

TEST(RecordingTimeline, PlacesFramesAndSoundByTheRules) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"the first frame is time zero, whatever its stamp",
         {{10.0}, {10.0, 1600}, {10.0 + 1 / 30.0}, {10.0 + 1 / 30.0, 1600}},
         {"f0", "1600", "f1", "1600", "end+0"}},
        {"a frame on a taken number is skipped; a gap is filled with repeats",
         {{10.0}, {10.034}, {10.05}, {10.051}, {10.2}},
         {"f0", "f1", "f2", "skip", "r3-6", "f6", "end+11200"}},
        {"sound before the first frame is held, then trimmed or dropped",
         {{0.0, 1600}, {0.02, 1600}, {0.05}, {0.05, 1600}},
         // 0.00 + 1600 samples ends at 0.0333 s, before the origin: dropped. 0.02 starts
         // 1440 frames early: its first 1440 are left out. Afterwards blocks just follow.
         {"hold", "hold", "drop", "1600-1440", "f0", "1600", "end+0"}},
        {"sound that starts after the first frame is preceded by silence",
         {{1.0}, {1.0 + 1 / 30.0}, {1.1, 1600}, {1.2, 1600}},
         // The second block follows the first without a gap: the count is the clock.
         {"f0", "f1", "s4800+1600", "1600", "end+0"}},
        {"sound that stops short of the last frame is padded at the end",
         {{0.0}, {0.0, 1600}, {1 / 30.0}, {2 / 30.0}},
         {"f0", "1600", "f1", "f2", "end+3200"}},
        {"no sound at all: the end pads the whole length",
         {{0.0}, {1 / 30.0}},
         {"f0", "f1", "end+3200"}},
        {"a stall longer than the longest filled gap is filled only that far",
         {{0.0}, {100.0}},
         // The sound still ends with the last frame's number.
         {"f0", "r1-901", "f3000", "end+4801600"}},
        {"nothing recorded: no padding", {{0.0, 1600}}, {"hold", "end+0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Place(c.events), c.expected);
    }
}

TEST(RecordingTimeline, HoldsOnlySoManyBlocksBeforeTheFirstFrame) {
    RecordingTimeline timeline(30, 48000);
    for (int i = 0; i < RecordingTimeline::kMostHeldBlocks; ++i)
        EXPECT_EQ(timeline.PlaceSound(i / 30.0, 1600).action, SoundAction::Hold) << i;
    EXPECT_EQ(timeline.PlaceSound(3.0, 1600).action, SoundAction::Drop);
    EXPECT_EQ(timeline.PlaceSound(3.0, 0).action, SoundAction::Drop);  // an empty block
}

}  // namespace
}  // namespace stage::testing
