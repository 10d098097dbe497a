/*
 * Reads numbers from the front of loosely written text and writes numbers back as text; the
 * integer reader builds on the floating-point one, so both accept the same input and give 0 where
 * no number stands.
 */
#include "core/text/number.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace qf {

double leading_number(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0.0;
    bool any_digit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10.0 + (text[i] - '0');
        any_digit = true;
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value += (text[i] - '0') * scale;
            scale /= 10.0;
            any_digit = true;
        }
    }
    // A lone sign or point ends here too; without this, "-" would come out as negative zero.
    if (!any_digit) {
        return 0.0;
    }
    return negative ? -value : value;
}

long long leading_integer(std::string_view text)
{
    const double value = std::trunc(leading_number(text));
    // Kept below 2^63 (about 9.22e18), because casting a double outside the range of long long is
    // undefined; twenty nines give 9000000000000000000.
    constexpr double max = 9.0e18;
    if (value >= max) {
        return static_cast<long long>(max);
    }
    if (value <= -max) {
        return -static_cast<long long>(max);
    }
    return static_cast<long long>(value);
}

std::string plain_number_text(double value)
{
    // Negative zero equals 0.0, so it is written "0" and not "-0".
    if (value == 0.0 || !std::isfinite(value)) {
        return "0";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    // %g drops trailing zeros by itself; very small or large values keep an exponent, written "E".
    for (char& c : text) {
        if (c == 'e') {
            c = 'E';
        }
    }
    return text;
}

} // namespace qf
