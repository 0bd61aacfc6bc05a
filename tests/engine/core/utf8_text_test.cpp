// UTF-8 checks for outside text, and the cut of long outside values in the log.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/log_excerpt.h"
#include "engine/core/utf8_text.h"

namespace stage {
namespace {

TEST(Utf8TextTest, MalformedBytesAreFoundAndShownEscaped) {
    struct Case {
        std::string text;
        bool utf8;
        std::string escaped;
    };
    const Case cases[] = {
        {"photo.jpg", true, "photo.jpg"},
        {"caf\xC3\xA9 \xF0\x9F\x8E\x89", true, "caf\xC3\xA9 \xF0\x9F\x8E\x89"},
        {"photo\xFF.jpg", false, "photo\\xFF.jpg"},
        {"\xC3", false, "\\xC3"},                             // truncated
        {"\xC0\xAF", false, "\\xC0\\xAF"},                    // overlong '/'
        {"\xED\xA0\x80", false, "\\xED\\xA0\\x80"},           // a surrogate
        {"\xF4\x90\x80\x80", false, "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(IsUtf8(c.text), c.utf8);
        EXPECT_EQ(EscapeNonUtf8(c.text), c.escaped);
    }
}

TEST(Utf8TextTest, CutsAndCountsLandOnCharacterBoundaries) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x8E\x89z";  // a, é (2 bytes), 🎉 (4 bytes), z
    EXPECT_EQ(Utf8CharacterCount(text), 4u);
    const std::size_t offsets[] = {0, 1, 3, 7, 8, 8};
    for (std::size_t count = 0; count < 6; ++count)
        EXPECT_EQ(Utf8CharacterOffset(text, count), offsets[count]) << count;
    const std::size_t boundaries[] = {0, 1, 1, 3, 3, 3, 3, 7, 8};
    for (std::size_t limit = 0; limit <= text.size(); ++limit)
        EXPECT_EQ(Utf8Boundary(text, limit), boundaries[limit]) << limit;
}

TEST(LogExcerptTest, LongValuesAreCutWithTheirLengthAndEveryMessageIsBounded) {
    EXPECT_EQ(LogExcerpt("song.mp3"), "song.mp3");
    const std::string fits(kLogExcerptLength + 40, 'x');
    EXPECT_EQ(LogExcerpt(fits), fits);

    // 50 MB of two-byte characters: cut on a character, the whole length named.
    std::string huge;
    for (int i = 0; i < 25 * 1024 * 1024; ++i) huge += "\xC3\xA9";
    const std::string excerpt = LogExcerpt(huge);
    EXPECT_EQ(excerpt, huge.substr(0, kLogExcerptLength) + "... (52428800 bytes)");

    // A caller that logs such a value whole still writes a bounded line.
    LogCapture capture;
    Log::Info("song: " + huge);
    ASSERT_EQ(capture.entries().size(), 1u);
    const std::string logged = capture.entries()[0].message;
    EXPECT_LE(logged.size(), kMaxLogMessage + 64);
    EXPECT_TRUE(IsUtf8(logged));
    EXPECT_NE(logged.find("... (the message was 52428806 bytes)"), std::string::npos);
}

}  // namespace
}  // namespace stage
