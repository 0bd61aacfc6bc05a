// The vector RGBA to YUV 4:2:0 conversion of the export path, whole and in strips, against
// the plain per-pixel loop, on every vector target this machine can run.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "engine/picture/rgba_to_yuv.h"

namespace stage::testing {
namespace {

// Where a plane first differs, as "plane (x, y): got a, want b".
::testing::AssertionResult SamePlane(const char* name, const std::vector<std::uint8_t>& actual,
                                     const std::vector<std::uint8_t>& expected, int width) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << name << " holds " << actual.size() << " bytes, not " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure()
                   << name << " (" << i % width << ", " << i / width << "): got " << int{actual[i]}
                   << ", want " << int{expected[i]};
    return ::testing::AssertionSuccess();
}

enum class RowOrder { TopFirst, BottomFirst };

// A frame's rows in memory, `gap` spare bytes after each, all of it random: the spare bytes
// would show in the planes if the conversion read them.
struct RowLayout {
    RowOrder order;
    int gap;
};

TEST(RgbaToYuv420, EveryVectorTargetGivesThePlainLoopsBytes) {
    struct Size {
        int width, height;
    };
    // One pixel; one chroma block; odd both ways; vector tails on every target; one pixel
    // short of whole vectors on every target (a loop that ran one vector too far would read
    // past the row's end); an odd width over many vectors; the export's frame.
    const Size sizes[] = {{1, 1}, {2, 2}, {3, 5}, {17, 9}, {31, 7}, {721, 3}, {720, 1280}};
    const RowLayout layouts[] = {{RowOrder::TopFirst, 0},
                                 {RowOrder::BottomFirst, 0},
                                 {RowOrder::TopFirst, 12},
                                 {RowOrder::BottomFirst, 12}};
    std::mt19937 random(709);
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE(targets.empty());
    for (std::int64_t target : targets) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        EXPECT_STREQ(RgbaToYuvTargetName(), hwy::TargetName(target));
        for (Size size : sizes)
            for (RowLayout layout : layouts) {
                const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(size.width) * 4;
                const std::ptrdiff_t pitch = rowBytes + layout.gap;
                std::vector<std::uint8_t> memory(static_cast<std::size_t>(pitch) * size.height);
                for (std::uint8_t& byte : memory) byte = static_cast<std::uint8_t>(random());
                // Black and white pixels at the corners: the ends of every sum's range.
                memory.front() = memory[1] = memory[2] = 255;
                std::uint8_t* last = &memory[pitch * (size.height - 1) + rowBytes - 4];
                last[0] = last[1] = last[2] = 0;
                const bool bottomFirst = layout.order == RowOrder::BottomFirst;
                const std::uint8_t* top =
                    bottomFirst ? memory.data() + pitch * (size.height - 1) : memory.data();
                const std::ptrdiff_t stride = bottomFirst ? -pitch : pitch;
                for (YuvMatrix matrix : {YuvMatrix::Bt601, YuvMatrix::Bt709}) {
                    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                                 (bottomFirst ? " bottom first" : " top first") + ", gap " +
                                 std::to_string(layout.gap) +
                                 (matrix == YuvMatrix::Bt601 ? ", BT.601" : ", BT.709"));
                    YuvFrame expected, actual = BlankYuvFrame(3, 3);  // resized by the call
                    detail::ConvertRgbaToYuv420Reference(top, stride, size.width, size.height,
                                                         matrix, expected);
                    ConvertRgbaToYuv420(top, stride, size.width, size.height, matrix, actual);
                    EXPECT_EQ(actual.kind, YuvFrameKind::Planes);
                    EXPECT_EQ(actual.matrix, matrix);
                    EXPECT_EQ(actual.width, size.width);
                    EXPECT_EQ(actual.height, size.height);
                    EXPECT_TRUE(SamePlane("Y", actual.y, expected.y, size.width));
                    EXPECT_TRUE(SamePlane("U", actual.u, expected.u, expected.chromaWidth()));
                    EXPECT_TRUE(SamePlane("V", actual.v, expected.v, expected.chromaWidth()));
                    // In strips of uneven height (one pair, then three at a time), as the
                    // read-back converts on several threads: the same bytes.
                    YuvFrame strips;
                    PrepareYuvPlanes(size.width, size.height, matrix, strips);
                    const int pairs = strips.chromaHeight();
                    for (int first = 0, n = 1; first < pairs; first += n, n = 3)
                        ConvertRgbaToYuv420Rows(top, stride, first, first + n, strips);
                    EXPECT_EQ(strips.kind, YuvFrameKind::Planes);
                    EXPECT_TRUE(SamePlane("Y in strips", strips.y, expected.y, size.width));
                    EXPECT_TRUE(
                        SamePlane("U in strips", strips.u, expected.u, expected.chromaWidth()));
                    EXPECT_TRUE(
                        SamePlane("V in strips", strips.v, expected.v, expected.chromaWidth()));
                }
            }
    }
    hwy::SetSupportedTargetsForTest(0);  // back to the best target the machine has
    // Which targets were checked depends on the CPU (and on an emulator's settings): say so.
    std::string names;
    for (std::int64_t target : targets) names += std::string(" ") + hwy::TargetName(target);
    std::cout << "vector targets checked:" << names << "\n";
}

}  // namespace
}  // namespace stage::testing
