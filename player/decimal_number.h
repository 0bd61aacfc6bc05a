// pulsereel — numbers on the command line are written in decimal.
//
// The option parser's own conversions (strtoll with base 0, strtold) would take "0x10" as 16,
// "010" as 8 and "inf", "1e3" or " 5" as numbers too. Someone typing a length, a count or a
// number of seconds means decimal digits, so every numeric option checks its text first:
//
//   sub->add_option("--max", options->maxSize)->check(DecimalNumber)->check(CLI::PositiveNumber);
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

namespace pulsereel {

// Digits with an optional leading minus and an optional fraction: "12", "-3", "0.5", ".5", "2.".
bool IsDecimalNumber(std::string_view text);

// Refuses text that is not a decimal number ("--length: 0x10 is not a decimal number") and
// drops leading zeros from what it lets through, so that "010" stays ten when the parser reads it.
extern const CLI::Validator DecimalNumber;

}  // namespace pulsereel
