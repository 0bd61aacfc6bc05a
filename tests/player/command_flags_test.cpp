// The player's shared flag rules: numbers in decimal only, and photos from --photos lists and
// repeated --photo paths in the order given.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/decimal_number.h"
#include "player/photo_flags.h"

namespace {

// Parses `arguments` (after the program's name); returns CLI11's message, empty on success.
std::string Parse(CLI::App& app, std::vector<std::string> arguments) {
    std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
    try {
        app.parse(arguments);
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    return {};
}

TEST(DecimalNumberTest, OnlyDecimalDigitsAreTakenAndLeadingZerosDoNotMakeOctal) {
    struct Case {
        const char* text;
        const char* intValue;  // what an int option holds, or nullptr: refused
        double realValue;
    };
    const Case cases[] = {
        {"16", "16", 16},      {"010", "10", 10},    {"-3", "-3", -3},     {"0", "0", 0},
        {"2.5", nullptr, 2.5}, {".5", nullptr, 0.5}, {"0x10", nullptr, 0}, {"1e3", nullptr, 0},
        {"inf", nullptr, 0},   {"nan", nullptr, 0},  {" 5", nullptr, 0},   {"+5", nullptr, 0},
        {"5s", nullptr, 0},    {"", nullptr, 0},     {"-", nullptr, 0},    {"1.2.3", nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const bool decimal = c.realValue != 0 || std::string(c.text) == "0";
        EXPECT_EQ(pulsereel::IsDecimalNumber(c.text), decimal);

        CLI::App app;
        int count = -100;
        double seconds = -100;
        app.add_option("--count", count)->check(pulsereel::DecimalNumber);
        app.add_option("--seconds", seconds)->check(pulsereel::DecimalNumber);
        const std::string countFault = Parse(app, {"--count", c.text});
        if (c.intValue) {
            EXPECT_EQ(countFault, "");
            EXPECT_EQ(count, std::stoi(c.intValue));
        } else {
            EXPECT_NE(countFault, "");
            EXPECT_EQ(count, -100);
        }
        CLI::App again;
        again.add_option("--seconds", seconds)->check(pulsereel::DecimalNumber);
        const std::string secondsFault = Parse(again, {"--seconds", c.text});
        if (decimal) {
            EXPECT_EQ(secondsFault, "");
            EXPECT_DOUBLE_EQ(seconds, c.realValue);
        } else {
            EXPECT_NE(secondsFault.find(std::string(c.text) + " is not a decimal number"),
                      std::string::npos)
                << secondsFault;
        }
    }
}

TEST(PhotoFlagsTest, ListsAndSinglePathsKeepTheirOrderAndCommasInSinglePaths) {
    CLI::App app;
    std::vector<std::string> photos;
    pulsereel::AddPhotoFlags(app, photos);
    ASSERT_EQ(Parse(app, {"--photo", "first, with a comma.jpg", "--photos", "a.jpg,b.jpg",
                          "--photo", "c.jpg", "--photos", "d.jpg"}),
              "");
    EXPECT_EQ(photos, (std::vector<std::string>{"first, with a comma.jpg", "a.jpg", "b.jpg",
                                                "c.jpg", "d.jpg"}));
}

}  // namespace
