#pragma once

#include <string>
#include <string_view>

namespace qf {

// The value of a number field: its leading number (blanks, then an optional sign, digits and
// at most one decimal point), 0 when the text does not begin with a number. "12abc" is 12,
// "abc" is 0, " 7 " is 7, "2.5x" is 2.5.
double leading_number(std::string_view text);

// leading_number truncated towards zero and clamped to the range of a long long.
long long leading_integer(std::string_view text);

// A number written as a plain decimal with up to 15 significant digits and no trailing zeros, the
// way the system writes an elapsed time: 752 s in minutes gives "12.5333333333333".
std::string plain_number_text(double value);

} // namespace qf
