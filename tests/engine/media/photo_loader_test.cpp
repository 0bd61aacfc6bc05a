/*
 * Runs the photo loader over fixture files and over pictures built in memory, and checks sizes,
 * orientation, colours at known points and the reasons given for failures. Most pictures carry a
 * different colour in each corner, so a wrong turn or mirroring shows up as a wrong colour. Small
 * builders make a TIFF block, a PNG that carries it and a large JPEG, so that a test can choose
 * the exact input. The resampler and the PNG writer are also tested on their own, with results
 * worked out by hand or read back. The last tests start asynchronous loads and run frames until
 * these are done.
 */
#include <spng.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/media/area_resampler.h"
#include "engine/media/jpeg_decoder.h"
#include "engine/media/photo_loader.h"
#include "engine/picture/png_codec.h"
#include "tests/engine/media/media_test_support.h"

namespace stage::testing {
namespace {

// Four distinct colours, one for each corner: each of the eight orientations puts them in a
// different arrangement, so no two can be mistaken for each other.
constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255};
constexpr Rgba8 kBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};

::testing::AssertionResult Near(Rgba8 actual, Rgba8 expected, int tolerance) {
    auto d = [](int a, int b) { return std::abs(a - b); };
    // A fully transparent pixel's colour carries no meaning; only its alpha is checked.
    const bool colourMatters = expected.a != 0;
    // The tolerance holds for each channel separately, not for their sum: with 40, an expected 255
    // may come back as 215 but not as 214. Alpha is compared even when the colour is skipped.
    if ((colourMatters &&
         (d(actual.r, expected.r) > tolerance || d(actual.g, expected.g) > tolerance ||
          d(actual.b, expected.b) > tolerance)) ||
        d(actual.a, expected.a) > tolerance) {
        // The unary plus turns the byte channels into ints; without it they would be printed as
        // characters.
        return ::testing::AssertionFailure()
               << "got (" << +actual.r << "," << +actual.g << "," << +actual.b << "," << +actual.a
               << ") want (" << +expected.r << "," << +expected.g << "," << +expected.b << ","
               << +expected.a << ")";
    }
    return ::testing::AssertionSuccess();
}

// One row of the fixture table. A width of 0 selects the failure checks, and then the height,
// colours and tolerance are not looked at, only the reason.
struct FixtureCase {
    const char* file;
    int width = 0, height = 0;                         // 0: the load must fail
    Rgba8 topLeft, topRight, bottomLeft, bottomRight;  // sampled at the quadrant centres
    int tolerance = 0;
    const char* reason = "";  // for failures: part of the logged reason
};

// The eight orientation files share one expected result, because upright they are the same picture
// however they are stored. JPEG is lossy and gets a tolerance, while the PNG rows must match
// exactly.
const FixtureCase kFixtures[] = {
    {"orientation-1.jpg", 32, 16, kRed, kGreen, kBlue, kWhite, 40},
    {"orientation-2.jpg", 32, 16, kRed, kGreen, kBlue, kWhite, 40},
    {"orientation-3.jpg", 32, 16, kRed, kGreen, kBlue, kWhite, 40},
    {"orientation-4.jpg", 32, 16, kRed, kGreen, kBlue, kWhite, 40},
    {"orientation-5.jpg", 32, 16, kRed, kGreen, kBlue, kWhite, 40},
    {"orientation-6.jpg", 32, 16, kRed, kGreen, kBlue, kWhite, 40},
    {"orientation-7.jpg", 32, 16, kRed, kGreen, kBlue, kWhite, 40},
    {"orientation-8.jpg", 32, 16, kRed, kGreen, kBlue, kWhite, 40},
    {"progressive.jpg", 48, 32, kRed, kGreen, kBlue, kWhite, 40},
    {"grey.jpg", 40, 24, kBlack, kBlack, kWhite, kWhite, 8},
    {"cmyk.jpg", 40, 24, kRed, kGreen, kBlue, kWhite, 40},
    {"rgb16.png", 30, 20, kRed, kGreen, kBlue, kWhite, 0},
    {"palette.png", 30, 20, kRed, kGreen, kBlue, kClear, 0},
    {"grey-alpha.png", 30, 20, kBlack, kClear, kWhite, kClear, 0},
    {"truncated.jpg", 0, 0, {}, {}, {}, {}, 0, "truncated JPEG data"},
    {"truncated-progressive.jpg", 0, 0, {}, {}, {}, {}, 0, "damaged JPEG data"},
    {"truncated.png", 0, 0, {}, {}, {}, {}, 0, "truncated PNG data"},
    {"empty.jpg", 0, 0, {}, {}, {}, {}, 0, "the file is empty"},
    {"text.jpg", 0, 0, {}, {}, {}, {}, 0, "not a JPEG or PNG picture"},
    {"huge.jpg", 0, 0, {}, {}, {}, {}, 0, "more than the limit of 100 megapixels"},
    {"missing.jpg", 0, 0, {}, {}, {}, {}, 0, "no such file"},
};

TEST(PhotoLoader, FixturesLoadUprightOrFailWithAReason) {
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        // A fresh capture for each file, so that an error logged for an earlier one can't satisfy
        // the checks of this one.
        LogCapture log;
        const LoadedPhoto photo = PhotoLoader::Load(Fixture(c.file));
        if (c.width == 0) {
            EXPECT_FALSE(photo.ok());
            EXPECT_TRUE(photo.picture.empty());
            EXPECT_NE(photo.error.find(c.reason), std::string::npos) << photo.error;
            // The log line must name the file as well as the reason, so that a user with many
            // photos can tell which one failed.
            EXPECT_TRUE(log.Contains(LogLevel::Error,
                                     std::string("photo loader: ") + Fixture(c.file) + ": "))
                << log.Text();
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.reason)) << log.Text();
            continue;
        }
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(photo.picture.colorSpace, ColorSpace::Srgb);
        // A fatal check, because the samples below are taken at points computed from the expected
        // size and could fall outside a smaller picture.
        ASSERT_EQ(photo.picture.width, c.width);
        ASSERT_EQ(photo.picture.height, c.height);
        // For 32x16 this gives 8 and 4, so the samples lie at (8,4), (24,4), (8,12) and (24,12).
        // These are the middles of the quadrants, away from the borders where JPEG blends
        // neighbouring colours.
        const int qx = c.width / 4, qy = c.height / 4;
        EXPECT_TRUE(Near(photo.picture.At(qx, qy), c.topLeft, c.tolerance)) << "top left";
        EXPECT_TRUE(Near(photo.picture.At(3 * qx, qy), c.topRight, c.tolerance)) << "top right";
        EXPECT_TRUE(Near(photo.picture.At(qx, 3 * qy), c.bottomLeft, c.tolerance)) << "bottom left";
        EXPECT_TRUE(Near(photo.picture.At(3 * qx, 3 * qy), c.bottomRight, c.tolerance))
            << "bottom right";
    }
}

// A header-only load has the size and orientation the decode gives, in grey, and reads no
// further than the header, so a JPEG cut short passes; Check() says what the decode would,
// and logs nothing.
TEST(PhotoLoader, AHeaderOnlyLoadHasTheDecodesSizeAndCheckTellsTheDecodesReason) {
    // With a cap of 20 the 32x16 photos are reduced to 20x10, so the header-only load must also
    // apply the cap and not just report the stored size.
    PhotoLoadOptions small;
    small.maxSize = 20;
    PhotoLoadOptions header = small;
    header.headerOnly = true;
    for (const char* file :
         {"orientation-1.jpg", "orientation-6.jpg", "progressive.jpg", "cmyk.jpg"}) {
        SCOPED_TRACE(file);
        const LoadedPhoto decoded = PhotoLoader::Load(Fixture(file), small);
        const LoadedPhoto read = PhotoLoader::Load(Fixture(file), header);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_EQ(read.picture.width, decoded.picture.width);
        EXPECT_EQ(read.picture.height, decoded.picture.height);
        EXPECT_EQ(read.info.orientation, decoded.info.orientation);
        // The last pixel of the first row is exactly mid grey, so the placeholder has real pixels
        // across its whole width, and they are opaque.
        EXPECT_TRUE(Near(read.picture.At(read.picture.width - 1, 0), {128, 128, 128, 255}, 0));
        EXPECT_EQ(PhotoLoader::Check(Fixture(file), small), "");
    }
    // Created after the loop, so it holds only what the calls below log.
    LogCapture log;
    EXPECT_TRUE(PhotoLoader::Load(Fixture("truncated.jpg"), header).ok());
    EXPECT_NE(PhotoLoader::Check(Fixture("truncated.jpg"), small).find("truncated JPEG data"),
              std::string::npos);
    EXPECT_NE(PhotoLoader::Check(Fixture("missing.jpg")).find("no such file"), std::string::npos);
    // Checked before the two failing loads that follow, since a failed Load may write its reason
    // to the log and Check must not.
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    // The header's own limits hold.
    EXPECT_FALSE(PhotoLoader::Load(Fixture("huge.jpg"), header).ok());
    EXPECT_FALSE(PhotoLoader::Load(Fixture("text.jpg"), header).ok());
}

TEST(PhotoLoader, OrientationIsReadFromExif) {
    for (int o = 1; o <= 8; ++o) {
        const LoadedPhoto photo =
            PhotoLoader::Load(Fixture("orientation-" + std::to_string(o) + ".jpg"));
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(static_cast<int>(photo.info.orientation), o);
        // sourceWidth is the width as stored, before turning. Orientations 5 to 8 swap the axes,
        // so these files are stored 16x32 to be shown as 32x16.
        EXPECT_EQ(photo.info.sourceWidth, o >= 5 ? 16 : 32);
    }
}

// A TIFF block with one orientation entry, in either byte order, as an eXIf chunk holds it.
std::vector<std::uint8_t> OrientationTiff(int orientation, bool bigEndian) {
    // The bytes are written in file order: an 8-byte header, the entry count, one 12-byte entry
    // and the offset of the next directory, 26 bytes in all.
    std::vector<std::uint8_t> tiff;
    auto u16 = [&](int v) {
        if (bigEndian)
            tiff.insert(tiff.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            tiff.insert(tiff.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    // The order of the two halves matters as much as the order within each: 8 becomes 08 00 00 00
    // in little endian and 00 00 00 08 in big endian.
    auto u32 = [&](int v) { bigEndian ? (u16(v >> 16), u16(v)) : (u16(v), u16(v >> 16)); };
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);       // the first directory follows the header
    u16(1);       // one entry
    u16(0x0112);  // orientation
    u16(3);       // SHORT
    u32(1);
    // The value field is four bytes wide and a SHORT fills its first two in either byte order,
    // with padding after it. Writing it with u32 would put a big-endian value in the last two,
    // where a reader would find 0.
    u16(orientation);
    u16(0);
    u32(0);  // no next directory
    return tiff;
}

// An RGBA PNG of `picture` with the TIFF block in its eXIf chunk.
std::vector<std::uint8_t> PngWithExif(const Picture& picture, std::vector<std::uint8_t> tiff) {
    // The block is taken by value because spng_exif wants a pointer to non-const chars; the
    // parameter lives until the function returns, so the bytes stay valid throughout the encoding.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Has to be set before encoding, or there would be no internal buffer to fetch afterwards.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(picture.width);
    ihdr.height = static_cast<std::uint32_t>(picture.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    EXPECT_EQ(spng_set_ihdr(ctx, &ihdr), 0);
    spng_exif exif{tiff.size(), reinterpret_cast<char*>(tiff.data())};
    EXPECT_EQ(spng_set_exif(ctx, &exif), 0);
    EXPECT_EQ(spng_encode_image(ctx, picture.pixels.data(), picture.pixels.size(), SPNG_FMT_PNG,
                                SPNG_ENCODE_FINALIZE),
              0);
    std::size_t size = 0;
    int error = 0;
    // The library hands this malloc'ed buffer over to the caller, so it is copied into the vector
    // and then released with free, separately from the context.
    auto* buffer = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
    std::vector<std::uint8_t> png(buffer, buffer + size);
    std::free(buffer);
    spng_ctx_free(ctx);
    return png;
}

TEST(PhotoLoader, PngOrientationIsReadFromItsExifChunk) {
    // Stored 3x2: red top-left, green top-right, blue bottom-left, white bottom-right.
    Picture stored(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) stored.Set(x, y, kBlack);
    stored.Set(0, 0, kRed);
    stored.Set(2, 0, kGreen);
    stored.Set(0, 1, kBlue);
    stored.Set(2, 1, kWhite);
    struct Case {
        int orientation;
        bool bigEndian;
        int width, height;  // as shown
        Rgba8 topLeft;      // the stored corner shown at the top left
        int expected;       // the orientation read
    };
    // Orientation 6 is shown turned clockwise, which brings the stored bottom left, blue, to the
    // top left and makes 3x2 into 2x3. Orientation 8 turns the other way and brings green there. 0
    // and 9 lie outside the valid range of 1 to 8 and must be read as 1, leaving the picture as
    // stored.
    const Case cases[] = {
        {1, false, 3, 2, kRed, 1},  {3, true, 3, 2, kWhite, 3},  {6, false, 2, 3, kBlue, 6},
        {8, true, 2, 3, kGreen, 8}, {2, false, 3, 2, kGreen, 2}, {9, false, 3, 2, kRed, 1},
        {0, true, 3, 2, kRed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        const auto png = PngWithExif(stored, OrientationTiff(c.orientation, c.bigEndian));
        const LoadedPhoto photo = PhotoLoader::LoadMemory(png, "exif.png");
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(static_cast<int>(photo.info.orientation), c.expected);
        EXPECT_EQ(photo.info.sourceWidth, 3);
        EXPECT_EQ(photo.picture.width, c.width);
        EXPECT_EQ(photo.picture.height, c.height);
        // Compared exactly, without a tolerance, because PNG is lossless and turning only moves
        // pixels.
        EXPECT_EQ(photo.picture.At(0, 0), c.topLeft);
    }
    // The header read alone carries the chunk too.
    EXPECT_EQ(ReadPngHeader(PngWithExif(stored, OrientationTiff(6, false))).exif,
              OrientationTiff(6, false));
    // A PNG without the chunk gives an empty block, not an error.
    EXPECT_TRUE(ReadPngHeader(EncodePng(stored)).exif.empty());
}

// A smooth, detailed 1600x1200 test picture as a JPEG in memory.
std::vector<std::uint8_t> SyntheticJpeg(int width, int height) {
    // Tightly packed RGB, three bytes a pixel. Red rises from left to right and green from top to
    // bottom, while blue waves between 28 and 228, so no channel leaves the byte range.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / width);
            p[1] = static_cast<unsigned char>(y * 255 / height);
            p[2] = static_cast<unsigned char>(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03));
        }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A pitch of 0 means rows without padding. As out starts as null, the library allocates the
    // result itself, which is why it is released with tjFree after the copy.
    tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 92, 0);
    std::vector<std::uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

// Averages over all bytes, alpha included. Both pictures must have the same size, as b is indexed
// by the length of a, and must not be empty, as the sum is divided by that length.
double MeanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
    return sum / static_cast<double>(a.pixels.size());
}

TEST(PhotoLoader, JpegDecodesAtTheSmallestDctScaleStillAtLeastTheTarget) {
    const auto jpeg = SyntheticJpeg(1600, 1200);
    struct Case {
        int maxSize;
        int decodedWidth, decodedHeight, width, height;
    };
    // The decoder can shrink in eighths. For a cap of 1100, 5/8 gives 1000, which is too small, so
    // 6/8 gives 1200x900 and the resampler takes it to 1100x825. A cap of 0 means no limit.
    const Case cases[] = {
        {300, 400, 300, 300, 225},     // 2/8: 1/8 would give 200
        {800, 800, 600, 800, 600},     // exactly 4/8, nothing left to resize
        {1000, 1000, 750, 1000, 750},  // 5/8
        {1100, 1200, 900, 1100, 825},  // 6/8, then area downscale
        {1600, 1600, 1200, 1600, 1200}, {0, 1600, 1200, 1600, 1200},
    };
    // Decoded once at full size, as the common source of the reference pictures below.
    const Picture full = DecodeJpeg(jpeg, 0, 0).picture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxSize);
        const LoadedPhoto photo = PhotoLoader::LoadMemory(jpeg, "synthetic", {c.maxSize});
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(photo.info.decodedWidth, c.decodedWidth);
        EXPECT_EQ(photo.info.decodedHeight, c.decodedHeight);
        // Fatal, because the comparison below indexes both pictures by the length of one and needs
        // them to be equally large.
        ASSERT_EQ(photo.picture.width, c.width);
        ASSERT_EQ(photo.picture.height, c.height);
        // Scaling in the DCT domain must look like decoding in full and shrinking.
        const Picture reference = ResizeArea(full, c.width, c.height);
        // The two ways of shrinking round differently, so the pictures are compared by their mean
        // difference and not byte for byte.
        EXPECT_LT(MeanDifference(photo.picture, reference), 2.5);
    }
}

TEST(AreaResampler, AveragesCoveredAreaWeightedByAlpha) {
    // Halving four pixels averages them in pairs: (0 + 100) / 2 = 50 and (200 + 50) / 2 = 125.
    Picture row(4, 1);
    const std::uint8_t values[4] = {0, 100, 200, 50};
    for (int x = 0; x < 4; ++x) row.Set(x, 0, {values[x], values[x], values[x], 255});
    Picture half = ResizeArea(row, 2, 1);
    EXPECT_EQ(half.At(0, 0), (Rgba8{50, 50, 50, 255}));
    EXPECT_EQ(half.At(1, 0), (Rgba8{125, 125, 125, 255}));

    // 3 -> 2: each output covers one whole pixel and half of the middle one.
    Picture three(3, 1);
    three.Set(0, 0, {0, 0, 0, 255});
    three.Set(1, 0, {90, 90, 90, 255});
    three.Set(2, 0, {180, 180, 180, 255});
    Picture two = ResizeArea(three, 2, 1);
    EXPECT_EQ(two.At(0, 0).r, 30);   // (0 + 0.5 * 90) / 1.5
    EXPECT_EQ(two.At(1, 0).r, 150);  // (0.5 * 90 + 180) / 1.5

    // A transparent neighbour does not darken an opaque red pixel.
    Picture edge(2, 1);
    edge.Set(0, 0, {255, 0, 0, 255});
    edge.Set(1, 0, {0, 0, 0, 0});
    // Colour is weighted by alpha, so the clear pixel adds nothing and red stays 255. Alpha itself
    // is a plain average, 255 / 2 = 127.5, rounded up to 128.
    EXPECT_EQ(ResizeArea(edge, 1, 1).At(0, 0), (Rgba8{255, 0, 0, 128}));

    // The resampler only shrinks: asking for 3 columns from 2 must throw.
    EXPECT_THROW(ResizeArea(edge, 3, 1), std::invalid_argument);
}

TEST(PngWriter, WritesWhatTheDecoderReadsBack) {
    // Unequal sides and a different value for nearly every channel reveal swapped axes or
    // channels. Alpha runs from 255 down to 249, so a writer that dropped it would be noticed. The
    // largest values, 180 and 200, still fit in a byte.
    Picture picture(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            picture.Set(x, y,
                        {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 50), 7,
                         static_cast<std::uint8_t>(255 - x)});
    const auto png = EncodePng(picture);
    const Picture back = DecodePng(png, PngLimits{});
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.height, 5);
    EXPECT_EQ(back.pixels, picture.pixels);
    // Writing into a folder that does not exist must throw, so the caller learns that no file was
    // made.
    EXPECT_THROW(WritePngFile(picture, "/nonexistent-folder/x.png"), std::runtime_error);
}

// Adds nothing of its own; it gives the batch tests a suite name on top of the shared fixture,
// which supplies the frames and the log.
class PhotoBatchTest : public MediaEngineTest {};

TEST_F(PhotoBatchTest, HandsPhotosBackInPathOrder) {
    // Bad paths stand among good ones, a missing file at index 1 and an empty path at index 5, to
    // show that one failure neither stops the batch nor shifts the photos after it.
    const std::vector<std::string> paths = {
        Fixture("progressive.jpg"),   Fixture("missing.jpg"), Fixture("cmyk.jpg"),
        Fixture("orientation-6.jpg"), Fixture("palette.png"), "",
        Fixture("grey.jpg")};
    std::vector<std::size_t> seen;
    // The callback is also called for photos that failed, so seen must end up holding all seven
    // indices in the order of the paths, whichever load finishes first.
    auto batch = PhotoLoader::LoadBatch(paths, {16}, [&](std::size_t index, LoadedPhoto& photo) {
        EXPECT_FALSE(photo.path.empty() && index != 5);
        seen.push_back(index);
    });
    // The callback refers to local variables of this test, so the batch has to be done before they
    // go out of scope.
    ASSERT_TRUE(FramesUntil([&] { return batch.isDone(); }));
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
    const auto& photos = batch.result();
    ASSERT_EQ(photos.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(photos[i].path, paths[i]);
    EXPECT_FALSE(photos[1].ok());
    EXPECT_FALSE(photos[5].ok());
    EXPECT_EQ(photos[3].picture.width, 16);  // upright 32x16 capped at 16
    EXPECT_EQ(photos[3].picture.height, 8);
    EXPECT_TRUE(log.Contains("photo loader: (empty path): no path given"));
}

TEST_F(PhotoBatchTest, SingleAsyncLoadFailsWithTheReason) {
    auto good = PhotoLoader::LoadAsync(Fixture("grey.jpg"));
    auto bad = PhotoLoader::LoadAsync(Fixture("text.jpg"));
    // An empty list must still complete, with an empty result; otherwise the wait below would not
    // end well.
    auto none = PhotoLoader::LoadBatch({});
    ASSERT_TRUE(FramesUntil([&] { return good.isDone() && bad.isDone() && none.isDone(); }));
    EXPECT_EQ(good.result().picture.width, 40);
    // A single load fails as an operation, with the reason in error(), whereas a batch completes
    // and keeps each failure in its own photo.
    EXPECT_TRUE(bad.failed());
    EXPECT_NE(bad.error().find("not a JPEG or PNG picture"), std::string::npos);
    EXPECT_TRUE(none.result().empty());
}

}  // namespace
}  // namespace stage::testing
