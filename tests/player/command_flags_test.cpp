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
        // This overload consumes the vector it is given, which is harmless because the arguments
        // were taken by value.
        app.parse(arguments);
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    return {};
}

// Each text is tried three ways: directly against the two forms, then as an integer option, then
// as a floating-point option. A text can pass as real and fail as whole, as 2.5 does.
TEST(DecimalNumberTest, OnlyDecimalDigitsAreTakenAndLeadingZerosDoNotMakeOctal) {
    struct Case {
        const char* text;
        bool whole;    // taken by a count
        bool real;     // taken by seconds
        double value;  // what either holds when taken
    };
    // In the second case 010 must give 10, where an octal reading would give 8.
    const Case cases[] = {
        {"16", true, true, 16},   {"010", true, true, 10},     {"-3", true, true, -3},
        {"0", true, true, 0},     {"007.5", false, true, 7.5}, {"2.5", false, true, 2.5},
        {".5", false, true, 0.5}, {"0x10", false, false, 0},   {"1e3", false, false, 0},
        {"inf", false, false, 0}, {"nan", false, false, 0},    {" 5", false, false, 0},
        {"+5", false, false, 0},  {"5s", false, false, 0},     {"", false, false, 0},
        {"-", false, false, 0},   {"1.2.3", false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pulsereel::IsDecimalNumber(c.text, pulsereel::DecimalForm::Whole), c.whole);
        EXPECT_EQ(pulsereel::IsDecimalNumber(c.text, pulsereel::DecimalForm::Real), c.real);

        CLI::App countApp;
        // No case holds -100, so finding it afterwards proves that a refused text never reached
        // the variable.
        int count = -100;
        // The transform runs on the text before CLI11 converts it to a number, so it can both
        // refuse a text and change what gets converted.
        countApp.add_option("--count", count)->transform(pulsereel::DecimalWholeNumber);
        const std::string countFault = Parse(countApp, {"--count", c.text});
        EXPECT_EQ(countFault.empty(), c.whole) << countFault;
        // For 007.5 the count stays at -100, while the seconds below become 7.5.
        EXPECT_EQ(count, c.whole ? static_cast<int>(c.value) : -100);

        CLI::App secondsApp;
        double seconds = -100;
        secondsApp.add_option("--seconds", seconds)->transform(pulsereel::DecimalNumber);
        const std::string secondsFault = Parse(secondsApp, {"--seconds", c.text});
        EXPECT_DOUBLE_EQ(seconds, c.real ? c.value : -100);
        // An accepted text needs no check of its message: had it been refused, the value above
        // would still be -100.
        if (!c.real)
            EXPECT_NE(secondsFault.find(std::string(c.text) + " is not a decimal number"),
                      std::string::npos)
                << secondsFault;
    }
}

TEST(PhotoFlagsTest, ListsAndSinglePathsKeepTheirOrderAndCommasInSinglePaths) {
    CLI::App app;
    std::vector<std::string> photos;
    pulsereel::AddPhotoFlags(app, photos);
    std::string userData;
    // A name without dashes makes this a positional argument, which takes what no flag claims.
    app.add_option("USERDATA", userData);
    ASSERT_EQ(Parse(app, {"--photo", "first, with a comma.jpg", "--photos", "a.jpg,b.jpg",
                          "--photo", "c.jpg", "--photos", "d.jpg", "--photo", "e.jpg", "ud.json"}),
              "");
    // Five flags give six paths: only the --photos list is split at its comma, and the two kinds
    // of flag interleave as typed instead of being grouped.
    EXPECT_EQ(photos, (std::vector<std::string>{"first, with a comma.jpg", "a.jpg", "b.jpg",
                                                "c.jpg", "d.jpg", "e.jpg"}));
    EXPECT_EQ(userData, "ud.json") << "--photo takes one path";
}

}  // namespace
