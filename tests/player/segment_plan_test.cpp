// Cutting a video into segments at key-frame boundaries.
#include <gtest/gtest.h>

#include <stdexcept>

#include "player/segment_plan.h"

namespace {

using pulsereel::FramesOfSegment;
using pulsereel::ParseSegment;

TEST(SegmentPlanTest, SegmentsAreWholeKeyFrameGroupsCoveringTheVideoOnce) {
    struct Case {
        std::int64_t total;
        int n;
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    };
    const Case cases[] = {
        {600, 1, {{0, 600}}},
        {600, 3, {{0, 180}, {180, 360}, {360, 600}}},  // 7 groups, the last of 60 frames
        {600, 7, {{0, 90}, {90, 180}, {180, 270}, {270, 360}, {360, 450}, {450, 540}, {540, 600}}},
        {180, 2, {{0, 90}, {90, 180}}},
        {91, 2, {{0, 90}, {90, 91}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " in " + std::to_string(c.n));
        for (int k = 1; k <= c.n; ++k) {
            const auto frames = FramesOfSegment(c.total, 90, k, c.n);
            EXPECT_EQ(frames.first, c.ranges.at(k - 1).first) << k;
            EXPECT_EQ(frames.end, c.ranges.at(k - 1).second) << k;
            EXPECT_EQ(frames.first % 90, 0) << "each segment starts on a key frame";
        }
    }
    EXPECT_THROW(FramesOfSegment(180, 90, 1, 3), std::invalid_argument)
        << "two key-frame groups make at most two segments";
}

TEST(SegmentPlanTest, ASegmentShowsThePhotosWhoseSlidesAreOnScreenInItsFrames) {
    using pulsereel::PhotosShownIn;
    // Ten photos, two seconds each, 600 frames: the second of three segments is frames
    // 180-360 (6-12 s), where photos 3 to 5 appear and 2 is still on screen; a slide time of
    // margin either side adds photos 1 and 6.
    const auto shown = PhotosShownIn({180, 360}, 10, 2.0, 30);
    EXPECT_EQ(shown,
              (std::vector<bool>{false, true, true, true, true, true, true, false, false, false}));
    // The last segment keeps the last photo, which stays to the end.
    EXPECT_TRUE(PhotosShownIn({540, 600}, 10, 2.0, 30).back());
    EXPECT_FALSE(PhotosShownIn({540, 600}, 10, 2.0, 30).front());
}

TEST(SegmentPlanTest, OnlyKOfNWithKFromOneToN) {
    EXPECT_EQ(ParseSegment("1/4"), (std::pair{1, 4}));
    EXPECT_EQ(ParseSegment("4/4"), (std::pair{4, 4}));
    for (const char* wrong : {"0/4", "5/4", "1/0", "1", "/4", "1/", "a/4", "1/4x", " 1/4", "-1/4"})
        EXPECT_FALSE(ParseSegment(wrong)) << wrong;
}

// How the run tells its workers which photos do not load: read back as written.
TEST(SegmentPlanTest, PhotoNumbersReadBackAsWrittenAndNothingElseReads) {
    using pulsereel::ParsePhotoIndices;
    using pulsereel::PhotoIndicesText;
    for (const std::vector<std::size_t>& indices :
         {std::vector<std::size_t>{}, {0}, {3, 7}, {0, 1, 12}}) {
        EXPECT_EQ(ParsePhotoIndices(PhotoIndicesText(indices)), indices);
    }
    EXPECT_EQ(PhotoIndicesText({3, 7}), "3,7");
    for (const char* wrong : {",", "1,", ",1", "a", "-1", "1;2", " 1", "1,,2"})
        EXPECT_FALSE(ParsePhotoIndices(wrong)) << wrong;
}

}  // namespace
