/*
 * Checks that an option's text is plain decimal, then trims it before the parser converts it. Both
 * validators come from one factory that captures the wanted form and runs the same character check
 * callers can use directly.
 */
#include "player/decimal_number.h"

#include <cctype>

namespace pulsereel {
namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

CLI::Validator MakeValidator(DecimalForm form) {
    const char* what = form == DecimalForm::Whole ? "a decimal whole number" : "a decimal number";
    return CLI::Validator(
        [form, what](std::string& text) -> std::string {
            if (!IsDecimalNumber(text, form)) return text + " is not " + what;
            const std::size_t sign = text.front() == '-' ? 1 : 0;
            std::size_t zeros = sign;
            // A zero goes only while a digit follows it: "-007" becomes "-7", "000" becomes "0",
            // and "0.5" keeps its zero.
            while (zeros + 1 < text.size() && text[zeros] == '0' && IsDigit(text[zeros + 1]))
                ++zeros;
            text.erase(sign, zeros - sign);
            return {};
        },
        "");
}

}  // namespace

bool IsDecimalNumber(std::string_view text, DecimalForm form) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    bool digits = false;
    bool point = false;
    for (char c : text) {
        if (IsDigit(c)) {
            digits = true;
        } else if (c == '.' && !point && form == DecimalForm::Real) {
            point = true;
        } else {
            return false;
        }
    }
    // At least one digit is required, so "", "-" and "." are refused while "2." passes as Real.
    return digits;
}

const CLI::Validator DecimalNumber = MakeValidator(DecimalForm::Real);
const CLI::Validator DecimalWholeNumber = MakeValidator(DecimalForm::Whole);

}  // namespace pulsereel
