// pulsereel — numbers on the command line are written in decimal.
//
// The option parser's own conversions (strtoll with base 0, strtold) would take "0x10" as 16,
// "010" as 8, "2.5" as a count of 2 and "inf", "1e3" or " 5" as numbers too. Someone typing a
// length, a count or a number of seconds means decimal digits, so every numeric option checks
// its text first, as a transform (it runs before any check and may rewrite the text):
//
//   sub->add_option("--max", maxSize)->transform(DecimalWholeNumber)->check(CLI::PositiveNumber);
//   sub->add_option("--at", seconds)->transform(DecimalNumber);
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

namespace pulsereel {

enum class DecimalForm {
    Whole,  // digits with an optional leading minus: "12", "-3"
    Real,   // a whole number or one with a fraction: "0.5", ".5", "2."
};

bool IsDecimalNumber(std::string_view text, DecimalForm form);

// Each refuses text that is not a decimal number of its form ("--length: 0x10 is not a decimal
// number") and drops leading zeros from what it lets through, so that "010" stays ten when the
// parser reads it.
extern const CLI::Validator DecimalNumber;
extern const CLI::Validator DecimalWholeNumber;

}  // namespace pulsereel
