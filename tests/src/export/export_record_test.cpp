// The export record as a value: its JSON form read back to the same value, and the faults of
// a record that cannot be rendered, each named by its field and all reported together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/export/export_record.h"

namespace {

// Canvas, resolution, motion, watermark, cuts and fade differ from their defaults here, so a
// member lost on the way to JSON or back would return as its default and break the comparison. The
// record must also be valid, because reading it back reports faults.
ExportRecord Full() {
    ExportRecord record;
    // The comma and the space must stay inside one path, and the last name is not plain ASCII, so
    // it tests the text encoding.
    record.photos = {"/photos/a.jpg", "/photos/b, c.jpg", "/photos/ü.png"};
    record.song = "/songs/s.mp3";
    record.canvas = CanvasMode::L;
    record.resolution = VideoResolution::HD;
    record.transition = ThemeChoice::Bundle("/cache/AssetBundle/rain.bundle", "rain");
    record.particle = ThemeChoice::Id(8);
    // The quotation marks have to be escaped in the JSON text and restored on reading.
    record.text = "Summer \"24\"";
    record.motion = false;
    record.motionType = "MotionD";
    record.motionSpeed = 1.5f;
    record.beat = true;
    record.beatStrength = 14;
    record.particleAmount = -2.5f;
    // Has to be at least 6, two seconds for each of the three photos, or the record would be
    // refused.
    record.length = 9;
    record.watermark = false;
    record.random = true;
    // Three photos have two changes between them, so the plan needs exactly two entries. It is
    // accepted only because `random` is on.
    record.randomPlan = {3, 7};
    // This is 2^64 - 59. Passing through a double would round it to 2^64, so equality shows that
    // it stays an integer both ways.
    record.seed = 18'446'744'073'709'551'557ull;  // beyond a double's whole numbers
    record.cuts = CutMode::Beat;
    record.songStart = 12.5f;
    // An explicit 0 means no fade and must survive; treating it as left out would bring back the
    // default of 1.
    record.fadeOut = 0;
    return record;
}

TEST(ExportRecordTest, TheJsonFormReadsBackAsTheSameValue) {
    // The full record is joined by one that leaves most members at their defaults and names its
    // transition, so writing and reading are tested for sparse records too. The lambda is called
    // on the spot to build it.
    for (const ExportRecord& record : {Full(), [] {
                                           ExportRecord plain;
                                           plain.photos = {"a.jpg"};
                                           plain.song = "s.ogg";
                                           plain.transition = ThemeChoice::Name("zoom_punch");
                                           return plain;
                                       }()}) {
        // Goes through text rather than handing over the JSON object, so escaping and the written
        // form of numbers are part of the test.
        const std::string text = record.ToJson().dump();
        EXPECT_EQ(ExportRecord::FromText(text), record) << text;
    }
    // Members left out take their defaults.
    const ExportRecord least = ExportRecord::FromText(R"({"photos": ["a.jpg"], "song": "s.ogg"})");
    EXPECT_EQ(least.canvas, CanvasMode::P);
    EXPECT_EQ(least.resolution, VideoResolution::FULLHD);
    EXPECT_EQ(least.transition.kind, ThemeChoice::Kind::None);
    EXPECT_TRUE(least.motion);
    EXPECT_TRUE(least.watermark);
    EXPECT_FALSE(least.beatStrength);
    EXPECT_EQ(least.cuts, CutMode::Even);
    EXPECT_FLOAT_EQ(least.songStart, 0);
    EXPECT_FLOAT_EQ(least.fadeOut, 1) << "a second's fade at the end";
    // With no length given, the length follows the photos: one photo makes 2 s. The next line
    // shows that a given length wins, 9 s where three photos alone would make 6.
    EXPECT_FLOAT_EQ(least.VideoSeconds(), 2) << "two seconds a photo";
    EXPECT_FLOAT_EQ(Full().VideoSeconds(), 9);
}

TEST(ExportRecordTest, EachFaultIsNamedByItsFieldAndAllComeTogether) {
    struct Case {
        const char* json;
        std::vector<std::string> faults;
    };
    // Each expected text is a part of the message. Three photos need 6 s, so a length of 5 is too
    // short, while 121 is over the upper limit. A list with an entry of the wrong kind reports
    // that entry alone: in ["a.jpg", 7, ""] the 7 is named and the empty path after it is not, and
    // the plan [1, -3] is not also faulted for lacking `random`.
    const Case cases[] = {
        {R"([1, 2])", {"a JSON object"}},
        {R"({"photos": [], "song": ""})", {"photos: at least one photo", "song: a song's path"}},
        {R"({"photos": ["a.jpg", 7, ""], "song": "s", "canvas": "Q", "resoluton": "SD"})",
         {"resoluton: not a field of the record", "photos[1]: a text", "canvas: one of P, S, L"}},
        {R"({"photos": ["a.jpg", ""], "song": "s"})", {"photos[1]: an empty path"}},
        {R"({"photos": ["a"], "song": "s", "transition": {"id": 0}, "particle": 4})",
         {"transition.id: a catalogue id", "particle: {\"id\": N}"}},
        {R"({"photos": ["a"], "song": "s", "transition": {"id": 2, "name": "x"}})",
         {"transition: exactly one of id, name and bundle"}},
        {R"({"photos": ["a"], "song": "s", "particle": {"name": "x", "template": "y"}})",
         {"particle.template: only with a bundle"}},
        {R"({"photos": ["a"], "song": "s", "motion": {"type": "Spin", "speed": 0, "on": 1}})",
         {"motion.on: not a field of the record", "motion.type: one of MotionX, MotionY, MotionD",
          "motion.speed: above 0"}},
        {R"({"photos": ["a", "b", "c"], "song": "s", "length": 5})",
         {"length: between 6 s (two seconds a photo) and 120 s"}},
        {R"({"photos": ["a"], "song": "s", "length": 121})", {"length: between 2 s"}},
        {R"({"photos": ["a"], "song": "s", "length": "8", "seed": -1, "beat": 1})",
         {"length: a number", "seed: a whole number of 0 or more", "beat: true or false"}},
        {R"({"photos": ["a", "b", "c"], "song": "s", "randomPlan": [1, 2]})",
         {"randomPlan: only with random transitions"}},
        {R"({"photos": ["a", "b", "c"], "song": "s", "random": true, "randomPlan": [1]})",
         {"randomPlan: 1 transitions; one for each change of photo (2)"}},
        {R"({"photos": ["a"], "song": "s", "randomPlan": [1, -3]})",
         {"randomPlan[1]: a transition id"}},
        {R"({"photos": ["a"], "song": "s", "cuts": "bar", "songStart": -1, "fadeOut": 2.5})",
         {"cuts: one of even, beat", "songStart: seconds into the song",
          "fadeOut: seconds, 0 up to the video's length"}},
        {R"({"photos": ["a"], "song": "s", "songStart": "1", "fadeOut": -0.5})",
         {"songStart: a number", "fadeOut: seconds, 0 up to"}},
        {R"({"photos": ["a"], "song": "s",)", {"not JSON"}},
        {R"({"photos": ["a"], "song": "s", "length": 1e309})", {"more than a double holds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Caught by hand because both the list of faults and the message are examined. An
        // exception of another type is not caught here and fails the test.
        try {
            ExportRecord::FromText(c.json);
            ADD_FAILURE() << "read without a fault";
        } catch (const ExportRecordError& e) {
            // The count catches a fault too many or too few, which looking for the expected texts
            // alone would miss.
            EXPECT_EQ(e.faults().size(), c.faults.size()) << e.what();
            for (const std::string& fault : c.faults)
                EXPECT_THAT(e.what(), ::testing::HasSubstr(fault));
        }
    }
    // A record nested past the parser's limit never becomes a document to write back.
    const std::string deep = R"({"photos": ["a"], "song": "s", "x": )" + std::string(100000, '[') +
                             std::string(100000, ']') + "}";
    // The brackets are balanced but 100,000 levels deep, against a limit of 1024. The depth must
    // come back as an ordinary fault, even though `x` is also no field of the record.
    try {
        ExportRecord::FromText(deep);
        ADD_FAILURE() << "read without a fault";
    } catch (const ExportRecordError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("nested more than 1024 levels deep"));
    }
    ExportRecord many = Full();
    // One photo over the limit of 60. The two members changed below would otherwise add faults of
    // their own.
    many.photos.assign(ImageController::kMaximumPhotos + 1, "p.jpg");
    // Zero stands for no chosen length. The 9 s from Full() would fall short of two seconds for
    // each of 61 photos and be reported as well.
    many.length = 0;
    // A plan of two entries would not match the 60 changes between 61 photos. An empty plan is
    // accepted even though `random` stays on.
    many.randomPlan.clear();
    // Asks the value directly, without JSON. ElementsAre demands exactly one fault, so the length
    // that 61 photos imply, 122 s, must not be reported a second time as too long.
    EXPECT_THAT(many.Faults(), ::testing::ElementsAre(
                                   ::testing::HasSubstr("61 photos: a video shows at most 60")));
}

}  // namespace
