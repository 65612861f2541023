/*
 * Drives FormatFloat through a table of picture strings and values, each row checked against its
 * exact text. The rows pin the empty picture's plain form, ties such as 0.125 rounding to 0.13 and
 * -0.125 to -0.13, thousands separators, quoted literals, exponent pictures, and sections split by
 * semicolons for positive, negative and zero values.
 */
#include <gtest/gtest.h>

#include <calvane/Framework/FloatFormat.h>

namespace calvane {
namespace {

struct FloatCase {
    const char* Format;
    double Value;
    const char* Expected;
};

TEST(FormatFloat, Pictures) {
    // Under "0.00", -0.001 rounds to zero and prints with no minus sign; with the picture
    // "0.00;;\"nil\"" the same value takes the zero section.
    const FloatCase cases[] = {
        {"", 2.5, "2.5"},
        {"", 0.1, "0.1"},
        {"", -3, "-3"},
        {"", 1e20, "1e+20"},
        {"0.00", 2.5, "2.50"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.00", -0.001, "0.00"},
        {"#.##", 0.5, ".5"},
        {"#.##", 2, "2"},
        {"0.##", 2.1, "2.1"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999, "999"},
        {"#,##0", -1000, "-1,000"},
        {"000", 7, "007"},
        {"000", 12345, "12345"},
        {"0", 2.5, "3"},
        {"\"EUR \"0.00", 3, "EUR 3.00"},
        {"0.00' kg'", 1.5, "1.50 kg"},
        {"$0.00", 4, "$4.00"},
        {"0.00;(0.00)", -4.5, "(4.50)"},
        {"0.00;(0.00)", 4.5, "4.50"},
        {"0.00;(0.00);\"nil\"", 0, "nil"},
        {"0.00;;\"nil\"", -0.001, "nil"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.0E-0", 0.00012, "1.2E-4"},
        {"0.0E-0", 9.99, "1.0E1"},
        {"000-0000", 5551234, "555-1234"},
        {"0.0%", 12.5, "12.5%"},
    };
    // The streamed picture and value name the failing row, since the loop gives no other clue
    // which case it was.
    for (const FloatCase& c : cases) EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Expected) << c.Format << " " << c.Value;
}

}  // namespace
}  // namespace calvane
