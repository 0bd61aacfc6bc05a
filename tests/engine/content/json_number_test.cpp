// Reading JSON numbers into C++ numbers: the edges of every type's range, whole numbers
// written as reals, and text whose number no double holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <variant>

#include "engine/content/json_number.h"
#include "engine/content/read_context.h"

namespace stage::testing {
namespace {

using Number = std::variant<double, float, int, std::int64_t, std::uint32_t>;

struct NumberCase {
    const char* json;
    Number read;          // the type to read into, and the value it should hold
    const char* refused;  // what a refusal expects; null when the value is read
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.json << " as a " << c.read.index();
}

class JsonNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumberTest, ReadsWhatFitsAndRefusesTheRestByName) {
    const NumberCase& c = GetParam();
    // Both document types read alike: content files keep key order, host records do not.
    Json ordered = Json::parse(c.json);
    nlohmann::json plain = nlohmann::json::parse(c.json);
    std::visit(
        [&](auto expected) {
            using T = decltype(expected);
            T fromOrdered{7};
            T fromPlain{7};
            auto refusedOrdered = ReadJsonNumber(ordered, fromOrdered);
            auto refusedPlain = ReadJsonNumber(plain, fromPlain);
            EXPECT_EQ(refusedOrdered, refusedPlain);
            if (c.refused) {
                ASSERT_TRUE(refusedOrdered) << c.json << " was read as " << fromOrdered;
                EXPECT_EQ(*refusedOrdered, c.refused);
                EXPECT_EQ(fromOrdered, T{7}) << "a refusal leaves the value alone";
            } else {
                EXPECT_FALSE(refusedOrdered) << c.json << ": " << refusedOrdered.value_or("");
                EXPECT_EQ(fromOrdered, expected);
                EXPECT_EQ(fromPlain, expected);
            }
        },
        c.read);
}

constexpr const char* kInt = "a whole number that fits 32 bits";
constexpr const char* kInt64 = "a whole number that fits 64 bits";
constexpr const char* kUint32 = "a whole number from 0 that fits 32 bits";
constexpr const char* kFloat = "a number that fits a float";

INSTANTIATE_TEST_SUITE_P(
    Edges, JsonNumberTest,
    ::testing::Values(
        // int
        NumberCase{"2147483647", 2147483647, nullptr},
        NumberCase{"-2147483648", std::numeric_limits<int>::min(), nullptr},
        NumberCase{"2147483648", 0, kInt}, NumberCase{"-2147483649", 0, kInt},
        NumberCase{"3.0", 3, nullptr}, NumberCase{"-0.0", 0, nullptr},
        NumberCase{"2.5", 0, "a whole number"}, NumberCase{"2147483648.0", 0, kInt},
        NumberCase{"1e300", 0, kInt},
        // Above the signed 64-bit range the parser keeps the number unsigned: no wrapping.
        NumberCase{"18446744073709551615", 0, kInt}, NumberCase{"\"3\"", 0, "a whole number"},
        NumberCase{"true", 0, "a whole number"}, NumberCase{"null", 0, "a whole number"},
        // int64
        NumberCase{"9223372036854775807", std::numeric_limits<std::int64_t>::max(), nullptr},
        NumberCase{"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), nullptr},
        NumberCase{"9223372036854775808", std::int64_t{0}, kInt64},
        // 2^63 written as a real: the type's max would round up to it in a double.
        NumberCase{"9223372036854775808.0", std::int64_t{0}, kInt64},
        NumberCase{"-9223372036854775808.0", std::numeric_limits<std::int64_t>::min(), nullptr},
        // uint32
        NumberCase{"4294967295", std::uint32_t{4294967295u}, nullptr},
        NumberCase{"4294967296", std::uint32_t{0}, kUint32},
        NumberCase{"-1", std::uint32_t{0}, kUint32}, NumberCase{"-1.0", std::uint32_t{0}, kUint32},
        // float
        NumberCase{"0.5", 0.5f, nullptr}, NumberCase{"-3", -3.0f, nullptr},
        NumberCase{"3.4e38", 3.4e38f, nullptr}, NumberCase{"3.5e38", 0.0f, kFloat},
        NumberCase{"-1e39", 0.0f, kFloat}, NumberCase{"1e-50", 0.0f, nullptr},
        NumberCase{"18446744073709551615", 18446744073709551615.0f, nullptr},
        NumberCase{"\"0.5\"", 0.0f, "a number"},
        // double
        NumberCase{"1.7976931348623157e308", 1.7976931348623157e308, nullptr},
        NumberCase{"-9223372036854775808", -9223372036854775808.0, nullptr},
        NumberCase{"[1]", 0.0, "a number"}));

// A double made in code that no JSON text could give: refused like any other misfit.
TEST(JsonNumberReadTest, AnInfinityBuiltInCodeIsRefused) {
    Json infinite = std::numeric_limits<double>::infinity();
    double out = 1;
    EXPECT_EQ(ReadJsonNumber(infinite, out), std::optional<std::string>("a finite number"));
    EXPECT_EQ(out, 1);
}

struct TextCase {
    const char* text;
    std::size_t line;  // 0: the parser names no place
    std::size_t column;
    const char* reason;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.text;
}

class JsonTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsonTextTest, IsRefusedWithPlaceAndReason) {
    const TextCase& c = GetParam();
    for (int document = 0; document < 2; ++document) {
        try {
            if (document == 0) {
                ParseJsonText<Json>(c.text);
            } else {
                ParseJsonText<nlohmann::json>(c.text);
            }
            ADD_FAILURE() << c.text << " was parsed";
        } catch (const JsonTextError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_EQ(e.column(), c.column) << c.text;
            EXPECT_THAT(e.reason(), ::testing::HasSubstr(c.reason));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.reason));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonTextTest,
    ::testing::Values(
        // Good syntax, but no double holds the number: refused, and the number is named.
        TextCase{R"({"a": 1e309})", 0, 0, "number overflow parsing '1e309': more than a double"},
        TextCase{"[-1e400]", 0, 0, "'-1e400': more than a double holds"},
        TextCase{"{\n  \"a\": tru\n}", 2, 11, "invalid literal"},
        TextCase{"", 1, 1, "unexpected end of input"}));

// `depth` arrays and objects, alternating, around `core`.
std::string Nested(std::size_t depth, const std::string& core = "1") {
    std::string open, close;
    for (std::size_t i = 0; i < depth; ++i) {
        open += i % 2 ? "{\"k\":" : "[";
        close.insert(0, i % 2 ? "}" : "]");
    }
    return open + core + close;
}

// The writer and the comparisons recurse a level at a time: deep text never becomes a
// document. The limit counts brackets that nest, wherever they are, and none inside strings.
TEST(JsonDepthTest, TextNestedPastTheLimitIsRefusedWhereItGoesTooDeep) {
    const std::string atLimit = Nested(kMaxJsonDepth);
    EXPECT_EQ(ParseJsonText<Json>(atLimit).dump(), nlohmann::json::parse(atLimit).dump());
    // Brackets in strings, with escaped quotes before them, are text.
    const std::string brackets(1000, '[');
    EXPECT_NO_THROW(ParseJsonText<Json>(Nested(kMaxJsonDepth, "\"\\\"" + brackets + "\"")));
    // Many shallow values side by side are no deeper than one.
    std::string wide = "[";
    for (int i = 0; i < 100; ++i) wide += Nested(kMaxJsonDepth - 1) + ",";
    wide += "0]";
    EXPECT_NO_THROW(ParseJsonText<nlohmann::json>(wide));

    struct Case {
        std::string text;
        std::size_t line, column;
    };
    const Case cases[] = {
        // The 1025th opener follows 512 "[" and 512 "{\"k\":".
        {Nested(kMaxJsonDepth + 1), 1, 3073},
        // A record with a deep member on its second line; the record's own brace is a level.
        {"{\"song\": \"s.mp3\",\n \"x\": " + Nested(100000) + "}", 2, 3074},
        // Unclosed brackets are refused before the parser would see the missing end.
        {std::string(kMaxJsonDepth + 1, '['), 1, kMaxJsonDepth + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        try {
            ParseJsonText<Json>(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const JsonTextError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.column(), c.column);
            EXPECT_EQ(e.reason(), "arrays and objects nested more than 1024 levels deep");
        }
    }
}

}  // namespace
}  // namespace stage::testing
