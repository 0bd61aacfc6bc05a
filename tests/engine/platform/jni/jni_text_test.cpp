// The UTF-8 / UTF-16 conversion by which texts cross to Java: exact for every character, and
// a clear refusal of bytes that are not UTF-8.
#include <gtest/gtest.h>

#include "engine/platform/java_interop.h"
#include "engine/platform/jni/jni_text.h"

namespace stage::jni {
namespace {

// Converting each case both ways shows that nothing is lost. For example, C3 A9 gives (3 << 6) |
// 29 hex, which is U+00E9, and U+10FFFF becomes the pair DBFF DFFF. The case with a NUL gives its
// length, since a bare literal would stop at the NUL.
TEST(JniText, EveryCharacterConvertsBothWaysIncludingSurrogatePairsAndNul) {
    struct Case {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"ASCII", "abc", u"abc"},
        {"a NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"Arabic", "\xD9\x85\xD8\xB1", u"\u0645\u0631"},
        {"three bytes, the last of the plane", "\xEF\xBF\xBF", u"\uFFFF"},
        {"an emoji (four bytes, a surrogate pair)", "\xF0\x9F\x8E\xAC", u"\U0001F3AC"},
        {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.what;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.what;
    }
}

// The offset counts bytes from zero. A truncated sequence is reported at its lead byte, so "a" and
// three of four bytes give 1; a bad continuation is reported at the offending byte, so E2 28 A1
// gives 1 and not 0.
TEST(JniText, BytesThatAreNotUtf8AreRefusedWithTheirOffset) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* offset;
    } cases[] = {
        {"a lone continuation byte", "ab\x80", "byte 2"},
        {"a truncated sequence", "a\xF0\x9F\x8E", "byte 1"},
        {"a bad continuation", "\xE2\x28\xA1", "byte 1"},
        {"an overlong NUL (modified UTF-8)", "\xC0\x80", "byte 0"},
        {"an encoded surrogate (CESU-8)", "\xED\xA0\xBD", "byte 0"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "byte 0"},
        {"an invalid lead byte", "\xFF", "byte 0"},
    };
    for (const Case& c : cases) {
        try {
            Utf8ToUtf16(c.bytes);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const JavaException& e) {
            // Only the offset is looked for, which leaves the rest of the message free to change.
            EXPECT_NE(std::string(e.what()).find(c.offset), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(JniText, AnUnpairedSurrogateFromJavaBecomesTheReplacementCharacter) {
    // D83C opens a pair, but "b" cannot close it, so the surrogate alone is replaced and the "b"
    // is kept. The expected literal is split because "b" is a hex digit and would be read as part
    // of the \xBD escape.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD83C) + u"b"),
              "a\xEF\xBF\xBD"
              "b");
    // The other half, DC00, with nothing before it: a low surrogate is replaced too, even as the
    // whole text.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace stage::jni
