/*
 * Reads a number from the start of a text and writes one back in short form. Reading stops at the
 * first character that does not fit and gives 0 when no digit was found.
 */
#include "core/text/number.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

struct NumberCase
{
    const char* text;
    double value;
};

TEST(LeadingNumber, ReadsTheLeadingNumberOrZero)
{
    // Digit grouping and exponents are not understood: "1 000" gives 1 and "3e2" gives 3.
    const NumberCase cases[] = {
        {"12", 12},   {"12abc", 12}, {"abc", 0},  {"", 0},    {" 7 ", 7}, {"-3", -3},
        {"+4", 4},    {"2.5x", 2.5}, {".5", 0.5}, {"-", 0},   {".", 0},   {"1.2.3", 1.2},
        {"1 000", 1}, {"0250", 250}, {"x12", 0},  {"\t9", 9}, {"- 5", 0}, {"3e2", 3},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(leading_number(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(LeadingNumber, IntegerTruncatesAndClamps)
{
    EXPECT_EQ(leading_integer("5.9"), 5);
    EXPECT_EQ(leading_integer("-5.9"), -5);
    // The clamp value lies just below the signed 64-bit maximum.
    EXPECT_EQ(leading_integer("99999999999999999999999"), 9000000000000000000LL);
    EXPECT_EQ(leading_integer("none"), 0);
}

TEST(PlainNumberText, WritesUpToFifteenSignificantDigits)
{
    // Fifteen digits are two before the point and thirteen after it.
    EXPECT_EQ(plain_number_text(752.0 / 60.0), "12.5333333333333");
    EXPECT_EQ(plain_number_text(12.5), "12.5");
    EXPECT_EQ(plain_number_text(3.0), "3");
    EXPECT_EQ(plain_number_text(0.0), "0");
    EXPECT_EQ(plain_number_text(1.0 / 60000.0), "1.66666666666667E-05");
}

} // namespace
} // namespace qf
