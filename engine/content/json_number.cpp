#include "engine/content/json_number.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace stage {
namespace {

// A whole number in [min, max] of the integer type I, from any kind the parser keeps.
template <class I>
std::optional<std::string> ReadWhole(const JsonNumber& number, I& out, const char* range) {
    constexpr auto min = std::numeric_limits<I>::min();
    constexpr auto max = std::numeric_limits<I>::max();
    switch (number.kind) {
        case JsonNumber::Kind::Unsigned:
            // Above the signed 64-bit range the parser keeps the number unsigned; read as
            // signed it would wrap round to a small negative number.
            if (number.unsignedWhole > static_cast<std::uint64_t>(max)) return range;
            out = static_cast<I>(number.unsignedWhole);
            return std::nullopt;
        case JsonNumber::Kind::Signed:
            if (number.whole < static_cast<std::int64_t>(min) ||
                (number.whole > 0 &&
                 static_cast<std::uint64_t>(number.whole) > static_cast<std::uint64_t>(max)))
                return range;
            out = static_cast<I>(number.whole);
            return std::nullopt;
        case JsonNumber::Kind::Real:
            // 3.0 is a whole number as far as a JSON writer is concerned; 3.5 is not.
            if (!std::isfinite(number.real) || std::floor(number.real) != number.real)
                return "a whole number";
            // Against 2^digits, which a double holds exactly: the type's max itself would round
            // up to it for 64 bits and let 2^63 through.
            if (number.real < static_cast<double>(min) ||
                number.real >= std::ldexp(1.0, std::numeric_limits<I>::digits))
                return range;
            out = static_cast<I>(number.real);
            return std::nullopt;
    }
    return "a whole number";
}

double AsDouble(const JsonNumber& number) {
    switch (number.kind) {
        case JsonNumber::Kind::Unsigned:
            return static_cast<double>(number.unsignedWhole);
        case JsonNumber::Kind::Signed:
            return static_cast<double>(number.whole);
        case JsonNumber::Kind::Real:
            return number.real;
    }
    return 0;
}

}  // namespace

std::optional<std::string> ReadJsonNumber(const JsonNumber& number, double& out) {
    // Only a document built in code can hold one: the parser refuses such text (see above).
    double d = AsDouble(number);
    if (!std::isfinite(d)) return "a finite number";
    out = d;
    return std::nullopt;
}

std::optional<std::string> ReadJsonNumber(const JsonNumber& number, float& out) {
    double d = AsDouble(number);
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return "a number that fits a float";
    out = static_cast<float>(d);
    return std::nullopt;
}

std::optional<std::string> ReadJsonNumber(const JsonNumber& number, int& out) {
    return ReadWhole(number, out, "a whole number that fits 32 bits");
}

std::optional<std::string> ReadJsonNumber(const JsonNumber& number, std::int64_t& out) {
    return ReadWhole(number, out, "a whole number that fits 64 bits");
}

std::optional<std::string> ReadJsonNumber(const JsonNumber& number, std::uint32_t& out) {
    return ReadWhole(number, out, "a whole number from 0 that fits 32 bits");
}

JsonTextError::JsonTextError(std::size_t line, std::size_t column, const std::string& reason)
    : std::runtime_error(line > 0 ? "at line " + std::to_string(line) + ", column " +
                                        std::to_string(column) + ": " + reason
                                  : reason),
      line_(line),
      column_(column),
      reason_(reason) {}

namespace detail {
namespace {

// Line and column from 1 of the byte at `offset`: the byte offset means little to someone
// editing a file by hand.
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line =
        1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
    std::size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    std::size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
    return {line, column};
}

}  // namespace

void ThrowJsonTextError(std::string_view text, const nlohmann::json::exception& e) {
    std::string what = e.what();
    // The library prefixes "[json.exception.parse_error.101] parse error at line 1, column 2: ".
    if (auto bracket = what.find("] "); bracket != std::string::npos)
        what = what.substr(bracket + 2);
    const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&e);
    if (!parse) {
        // Good syntax the library still refuses: a number no double holds (1e309). It names
        // no place; its words ("number overflow parsing '1e309'") name the number.
        throw JsonTextError(0, 0, what + ": more than a double holds");
    }
    if (auto colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
    auto [line, column] = LineAndColumn(text, parse->byte == 0 ? 0 : parse->byte - 1);
    throw JsonTextError(line, column, what);
}

void RefuseDeepJson(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                auto [line, column] = LineAndColumn(text, i);
                throw JsonTextError(line, column,
                                    "arrays and objects nested more than " +
                                        std::to_string(kMaxJsonDepth) + " levels deep");
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
}

}  // namespace detail
}  // namespace stage
