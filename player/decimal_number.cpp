#include "player/decimal_number.h"

#include <cctype>

namespace pulsereel {
namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool IsDecimalNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    bool digits = false;
    bool point = false;
    for (char c : text) {
        if (IsDigit(c)) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

const CLI::Validator DecimalNumber(
    [](std::string& text) -> std::string {
        if (!IsDecimalNumber(text)) return text + " is not a decimal number";
        const std::size_t sign = text.front() == '-' ? 1 : 0;
        std::size_t zeros = sign;
        while (zeros + 1 < text.size() && text[zeros] == '0' && IsDigit(text[zeros + 1])) ++zeros;
        text.erase(sign, zeros - sign);
        return {};
    },
    "");

}  // namespace pulsereel
