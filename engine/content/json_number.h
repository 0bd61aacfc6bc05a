// stage — JSON numbers read one way, for content files and the host's records alike.
//
// The parser keeps a number as a signed or an unsigned 64-bit integer or as a double.
// ReadJsonNumber converts it to the C++ type a reader wants, or refuses it and says what the
// value should have been:
//   double              any finite number                   "a number"
//   float               a finite number a float can hold    "a number that fits a float"
//   int, int64, uint32  a whole number (3 or 3.0) in range  "a whole number that fits 32 bits"
// A number no double holds (1e309) never becomes a value: the parser refuses the text, and
// ParseJsonText turns that refusal into a JsonTextError like any syntax error, so that no
// caller has to know that the library reports it differently.
// ParseJsonText also refuses text nested deeper than kMaxJsonDepth arrays and objects: the
// library parses any depth, but writing, comparing and copying a document recurse once a
// level, and a hostile file 100k levels deep would overflow the stack there.
//
//   if (auto refused = ReadJsonNumber(value, field)) context.Expected(*refused, value);
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace stage {

// A JSON number as the parser kept it.
struct JsonNumber {
    enum class Kind { Signed, Unsigned, Real };
    Kind kind = Kind::Signed;
    std::int64_t whole = 0;
    std::uint64_t unsignedWhole = 0;
    double real = 0;
};

// Each reads `number` into `out` and returns nothing, or leaves `out` alone and returns what a
// fitting value would have been.
std::optional<std::string> ReadJsonNumber(const JsonNumber& number, double& out);
std::optional<std::string> ReadJsonNumber(const JsonNumber& number, float& out);
std::optional<std::string> ReadJsonNumber(const JsonNumber& number, int& out);
std::optional<std::string> ReadJsonNumber(const JsonNumber& number, std::int64_t& out);
std::optional<std::string> ReadJsonNumber(const JsonNumber& number, std::uint32_t& out);

// The same for a JSON value of either document type (ordered or not); a value that is no
// number at all is refused too ("a number", "a whole number").
template <class Json, class T>
std::optional<std::string> ReadJsonNumber(const Json& value, T& out) {
    JsonNumber number;
    if (value.is_number_unsigned()) {
        number.kind = JsonNumber::Kind::Unsigned;
        number.unsignedWhole = value.template get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        number.kind = JsonNumber::Kind::Signed;
        number.whole = value.template get<std::int64_t>();
    } else if (value.is_number_float()) {
        number.kind = JsonNumber::Kind::Real;
        number.real = value.template get<double>();
    } else {
        return std::is_floating_point_v<T> ? "a number" : "a whole number";
    }
    return ReadJsonNumber(number, out);
}

// Text that is not JSON: where (line and column from 1; 0 when the parser names no place, as
// for a number overflow), and why ("number overflow parsing '1e309': more than a double holds",
// "syntax error while parsing value - invalid literal; last read: 'tru'").
class JsonTextError : public std::runtime_error {
  public:
    JsonTextError(std::size_t line, std::size_t column, const std::string& reason);
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }
    bool hasPosition() const { return line_ > 0; }
    // The reason alone, without the position.
    const std::string& reason() const { return reason_; }

  private:
    std::size_t line_;
    std::size_t column_;
    std::string reason_;
};

// Arrays and objects nested in one another, at most. Object trees in content may be 256
// objects deep (ObjectTreeReader), two levels each (an object and its children); the deepest
// shipped scene nests 21, and no record of the host's comes near either.
inline constexpr std::size_t kMaxJsonDepth = 1024;

namespace detail {
// Throws the JsonTextError for the library's refusal `e` of `text`.
[[noreturn]] void ThrowJsonTextError(std::string_view text, const nlohmann::json::exception& e);
// Throws a JsonTextError at the first bracket that opens level kMaxJsonDepth + 1 of `text`.
// Brackets inside strings do not count; syntax errors are the parser's to report.
void RefuseDeepJson(std::string_view text);
}  // namespace detail

// Parses `text` into a document of type Json; throws JsonTextError.
template <class Json>
Json ParseJsonText(std::string_view text) {
    detail::RefuseDeepJson(text);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        detail::ThrowJsonTextError(text, e);
    }
}

}  // namespace stage
