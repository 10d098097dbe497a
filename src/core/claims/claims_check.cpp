/*
 * Picks out of a written text the statements a reader would want proved: measures, counts, named
 * standards, prices and talk of first-hand testing. FactsIndex reads the products' own texts with
 * the same scanners that later read the text under check, standards before figures, so both sides
 * become comparable quantities and names. find_claims runs those scanners strictly, drops what the
 * index bears out and returns the rest in text order without repeats. The lower-case, apostrophe
 * and line-break copies of a text keep its byte length, so one offset fits them all and the words
 * can be cut from the original.
 */
#include "core/claims/claims_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace qf {

namespace {

// ---------------------------------------------------------------------------------------------------------
// Characters. Texts are UTF-8; only the letters of the stores' languages matter here.

char32_t code_point_at(std::string_view s, std::size_t i, std::size_t* length = nullptr)
{
    // Plain char may be signed, and a byte from 0x80 up would then be negative and fail the
    // comparisons with 0xC0 and above. The index must lie inside the text, since nothing here
    // checks it for the first byte.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    // One byte standing for itself is the result for ASCII and for any byte that starts no
    // complete sequence. The length is thus at least 1, and the loops that add it to a position
    // are sure to move on.
    std::size_t n = 1;
    char32_t cp = b;
    // The lead byte alone chooses the length. Continuation bytes are masked without being
    // verified, and a sequence cut off by the end of the text falls through to the shorter forms
    // instead of reading past it.
    if (b >= 0xF0 && i + 3 < s.size()) {
        n = 4;
        cp = ((b & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) | (byte(i + 3) & 0x3Fu);
    } else if (b >= 0xE0 && i + 2 < s.size()) {
        n = 3;
        cp = ((b & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
    } else if (b >= 0xC0 && i + 1 < s.size()) {
        n = 2;
        // For "é" (C3 A9) this gives (0x03 << 6) | 0x29 = 0xE9, which is the value the ranges in
        // is_letter are written for.
        cp = ((b & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
    }
    if (length) {
        *length = n;
    }
    return cp;
}

// The code point that ends just before `i`, and where it starts.
char32_t code_point_before(std::string_view s, std::size_t i, std::size_t* start = nullptr)
{
    if (i == 0) {
        // Zero is neither a letter nor a digit nor a sign, so callers can treat the start of the
        // text like any harmless neighbour. `start` is left untouched here; callers that read it
        // afterwards set it beforehand.
        return 0;
    }
    std::size_t k = i - 1;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte. The bound of four bytes, the
    // longest UTF-8 sequence, keeps a run of stray continuation bytes from dragging the search far
    // back.
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && i - k < 4) {
        --k;
    }
    if (start) {
        *start = k;
    }
    return code_point_at(s, k);
}

// ASCII only, for places where a byte is tested without decoding it; is_letter covers the other
// scripts.
bool is_ascii_letter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only 0 to 9 count, because digits_value subtracts '0' from whatever passes here. Full-width
// digits are left to is_cjk and start no number.
bool is_digit(char32_t c)
{
    return c >= '0' && c <= '9';
}

// Letters of the Latin, Greek, Cyrillic and Arabic scripts; the multiplication and division signs are not.
bool is_letter(char32_t c)
{
    return is_ascii_letter(c) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x6FF);
}

// Japanese: kana, ideographs, full-width forms. A word needs no blank around it there.
bool is_cjk(char32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF10 && c <= 0xFF5A);
}

// Takes in the no-break space (A0), the narrow no-break space (202F) and the thin space (2009),
// which typeset texts put between a number and its unit. These take two or three bytes, so code
// that skips them must add the decoded length and not 1.
bool is_space(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x202F || c == 0x2009;
}

// Leaves bytes outside A to Z alone, so multi-byte characters survive and the length stays the
// same. An accented capital therefore stays a capital in the lower-case copy.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The copy has the same length as its source. Everything that takes both `s` and `low` relies on
// that: a position found in one is used directly in the other.
std::string lower_text(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        c = lower(c);
    }
    return out;
}

// The blanks at `i`: how many bytes, at most `most` of them.
std::size_t blanks_at(std::string_view s, std::size_t i, int most = 1)
{
    // A line feed ends the run although is_space accepts it, so a number at the end of one line is
    // not joined to a unit or word on the next. The result is in bytes: a single no-break space
    // gives 2.
    std::size_t at = i;
    for (int n = 0; n < most && at < s.size(); ++n) {
        std::size_t length = 1;
        const char32_t c = code_point_at(s, at, &length);
        if (!is_space(c) || c == '\n') {
            break;
        }
        at += length;
    }
    return at - i;
}

bool starts_with_at(std::string_view s, std::size_t i, std::string_view word)
{
    // The size test comes first because compare throws when the start lies beyond the end. With
    // it, callers may pass any position, the end of the text included.
    return s.size() >= i + word.size() && s.compare(i, word.size(), word) == 0;
}

// `word` stands at `i` (in the lower-case text) as a whole word: no letter touches either end.
bool word_at(std::string_view low, std::size_t i, std::string_view word)
{
    if (!starts_with_at(low, i, word)) {
        return false;
    }
    // Only an end of the word that is itself a letter needs a boundary. "to" is not found in
    // "tool", while a word ending in a sign could be followed by a letter directly.
    const bool letter_first = is_letter(code_point_at(word, 0));
    const bool letter_last = is_letter(code_point_before(word, word.size()));
    if (letter_first && i > 0 && is_letter(code_point_before(low, i))) {
        return false;
    }
    if (letter_last && i + word.size() < low.size() && is_letter(code_point_at(low, i + word.size()))) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Units.

enum Dimension : int {
    // Starts at 1, which leaves 0 free of meaning. Two quantities are compared only when these
    // values are equal, so units placed under one dimension must convert into each other through
    // their factors.
    Count = 1,
    Mass,
    Length,
    Volume,
    Charge,
    Power,
    Voltage,
    Current,
    Time,
    Data,
    DataRate,
    Frequency,
    Temperature,
    Percent,
    Energy,
    Angle,
    Multiplier,
    Sound,
    Speed,
    Turns,
    Pressure,
    Light,
    Pixels,
    Density,
};

// A row of the conversion table. A value becomes (value + offset) * factor in the base unit, so 68
// °F is (68 - 32) * 5 / 9 = 20 °C.
struct Unit
{
    // Must not be empty, because the buckets are filed by its first byte, and must be in lower
    // case unless exact_case is set, because it is then compared with the lower-case text.
    std::string_view text;
    Dimension dimension;
    double factor; // to the dimension's base unit
    // When set, the text is compared with the original instead of the lower-case copy, so that
    // "mA" does not match "MA".
    bool exact_case = false;
    double offset = 0; // added before the factor (°F)
};

// Base units: g, mm, ml, mAh, W, V, mA, s, KB, kbit/s, Hz, °C, %, J. Words in lower case match any case;
// symbols whose case tells them apart (mA and MA, g and G) match as written.
const Unit Units[] = {
    // mass
    {"mg", Mass, 0.001, true},
    {"g", Mass, 1, true},
    {"gr", Mass, 1, true},
    {"gram", Mass, 1},
    {"grams", Mass, 1},
    {"gramm", Mass, 1},
    {"gramme", Mass, 1},
    {"grammes", Mass, 1},
    {"gramo", Mass, 1},
    {"gramos", Mass, 1},
    {"grammo", Mass, 1},
    {"grammi", Mass, 1},
    {"milligram", Mass, 0.001},
    {"milligrams", Mass, 0.001},
    {"kg", Mass, 1000},
    {"kgs", Mass, 1000},
    {"kilo", Mass, 1000},
    {"kilos", Mass, 1000},
    {"kilogram", Mass, 1000},
    {"kilograms", Mass, 1000},
    {"kilogramm", Mass, 1000},
    {"kilogramme", Mass, 1000},
    {"kilogrammes", Mass, 1000},
    {"kilogramo", Mass, 1000},
    {"kilogramos", Mass, 1000},
    {"chilogrammo", Mass, 1000},
    {"chilogrammi", Mass, 1000},
    {"oz", Mass, 28.349523125},
    {"ounce", Mass, 28.349523125},
    {"ounces", Mass, 28.349523125},
    {"unze", Mass, 28.349523125},
    {"unzen", Mass, 28.349523125},
    {"onza", Mass, 28.349523125},
    {"onzas", Mass, 28.349523125},
    {"oncia", Mass, 28.349523125},
    {"lb", Mass, 453.59237},
    {"lbs", Mass, 453.59237},
    {"pound", Mass, 453.59237},
    {"pounds", Mass, 453.59237},
    {"pfund", Mass, 453.59237},
    {"livre", Mass, 453.59237},
    {"livres", Mass, 453.59237},
    {"libra", Mass, 453.59237},
    {"libras", Mass, 453.59237},
    {"libbra", Mass, 453.59237},
    {"libbre", Mass, 453.59237},
    {"グラム", Mass, 1},
    {"キロ", Mass, 1000},
    {"キログラム", Mass, 1000},
    // length
    {"mm", Length, 1},
    {"millimeter", Length, 1},
    {"millimeters", Length, 1},
    {"millimetre", Length, 1},
    {"millimetres", Length, 1},
    {"millimètres", Length, 1},
    {"milímetros", Length, 1},
    {"millimetri", Length, 1},
    {"cm", Length, 10},
    {"centimeter", Length, 10},
    {"centimeters", Length, 10},
    {"centimetre", Length, 10},
    {"centimetres", Length, 10},
    {"zentimeter", Length, 10},
    {"centimètre", Length, 10},
    {"centimètres", Length, 10},
    {"centímetro", Length, 10},
    {"centímetros", Length, 10},
    {"centimetro", Length, 10},
    {"centimetri", Length, 10},
    {"santim", Length, 10},
    {"santimetre", Length, 10},
    {"m", Length, 1000, true},
    {"meter", Length, 1000},
    {"meters", Length, 1000},
    {"metre", Length, 1000},
    {"metres", Length, 1000},
    {"mètre", Length, 1000},
    {"mètres", Length, 1000},
    {"metro", Length, 1000},
    {"metros", Length, 1000},
    {"metri", Length, 1000},
    {"km", Length, 1e6},
    {"kilometer", Length, 1e6},
    {"kilometers", Length, 1e6},
    {"kilometre", Length, 1e6},
    {"kilometres", Length, 1e6},
    {"in", Length, 25.4, true},
    {"in.", Length, 25.4, true},
    {"inch", Length, 25.4},
    {"inches", Length, 25.4},
    {"zoll", Length, 25.4},
    {"pouce", Length, 25.4},
    {"pouces", Length, 25.4},
    {"pulgada", Length, 25.4},
    {"pulgadas", Length, 25.4},
    {"pollice", Length, 25.4},
    {"pollici", Length, 25.4},
    {"duim", Length, 25.4},
    {"inç", Length, 25.4},
    {"\"", Length, 25.4},
    {"''", Length, 25.4},
    {"\xE2\x80\xB3", Length, 25.4}, // ″
    {"ft", Length, 304.8},
    {"foot", Length, 304.8},
    {"feet", Length, 304.8},
    {"fuß", Length, 304.8},
    {"pieds", Length, 304.8},
    {"pies", Length, 304.8},
    {"piedi", Length, 304.8},
    {"mile", Length, 1609344},
    {"miles", Length, 1609344},
    {"インチ", Length, 25.4},
    {"ミリ", Length, 1},
    {"センチ", Length, 10},
    {"メートル", Length, 1000},
    // volume
    {"ml", Volume, 1},
    {"mls", Volume, 1},
    {"milliliter", Volume, 1},
    {"milliliters", Volume, 1},
    {"millilitre", Volume, 1},
    {"millilitres", Volume, 1},
    {"mililitro", Volume, 1},
    {"mililitros", Volume, 1},
    {"millilitri", Volume, 1},
    {"cc", Volume, 1, true},
    {"cl", Volume, 10},
    {"dl", Volume, 100},
    {"l", Volume, 1000},
    {"lt", Volume, 1000},
    {"liter", Volume, 1000},
    {"liters", Volume, 1000},
    {"litre", Volume, 1000},
    {"litres", Volume, 1000},
    {"litro", Volume, 1000},
    {"litros", Volume, 1000},
    {"litri", Volume, 1000},
    {"fl oz", Volume, 29.5735295625},
    {"fl. oz.", Volume, 29.5735295625},
    {"fl. oz", Volume, 29.5735295625},
    {"fluid ounces", Volume, 29.5735295625},
    {"gallon", Volume, 3785.411784},
    {"gallons", Volume, 3785.411784},
    {"ミリリットル", Volume, 1},
    {"リットル", Volume, 1000},
    // charge, power, voltage, current, energy
    {"mah", Charge, 1},
    {"ah", Charge, 1000},
    {"mw", Power, 0.001, false},
    {"W", Power, 1, true},
    {"watt", Power, 1},
    {"watts", Power, 1},
    {"vatios", Power, 1},
    {"kw", Power, 1000},
    {"kilowatt", Power, 1000},
    {"kilowatts", Power, 1000},
    {"V", Voltage, 1, true},
    {"vac", Voltage, 1},
    {"vdc", Voltage, 1},
    {"mV", Voltage, 0.001, true},
    {"kV", Voltage, 1000, true},
    {"volt", Voltage, 1},
    {"volts", Voltage, 1},
    {"voltios", Voltage, 1},
    {"mA", Current, 1, true},
    {"A", Current, 1000, true},
    {"amp", Current, 1000},
    {"amps", Current, 1000},
    {"ampere", Current, 1000},
    {"amperes", Current, 1000},
    {"wh", Energy, 3600},
    {"kwh", Energy, 3.6e6},
    {"kcal", Energy, 4184},
    {"cal", Energy, 4.184},
    {"calories", Energy, 4184},
    {"calorie", Energy, 4184},
    {"kalorien", Energy, 4184},
    {"kj", Energy, 1000},
    {"j", Energy, 1, true},
    // time
    {"ms", Time, 0.001, true},
    {"s", Time, 1, true},
    {"sec", Time, 1},
    {"secs", Time, 1},
    {"second", Time, 1},
    {"seconds", Time, 1},
    {"sekunde", Time, 1},
    {"sekunden", Time, 1},
    {"seconde", Time, 1},
    {"secondes", Time, 1},
    {"segundo", Time, 1},
    {"segundos", Time, 1},
    {"secondo", Time, 1},
    {"secondi", Time, 1},
    {"seconden", Time, 1},
    {"saniye", Time, 1},
    {"min", Time, 60},
    {"mins", Time, 60},
    {"minute", Time, 60},
    {"minutes", Time, 60},
    {"minuten", Time, 60},
    {"minuto", Time, 60},
    {"minutos", Time, 60},
    {"minuti", Time, 60},
    {"minuut", Time, 60},
    {"dakika", Time, 60},
    {"h", Time, 3600, true},
    {"hr", Time, 3600},
    {"hrs", Time, 3600},
    {"hour", Time, 3600},
    {"hours", Time, 3600},
    {"std", Time, 3600},
    {"std.", Time, 3600},
    {"stunde", Time, 3600},
    {"stunden", Time, 3600},
    {"heure", Time, 3600},
    {"heures", Time, 3600},
    {"hora", Time, 3600},
    {"horas", Time, 3600},
    {"ora", Time, 3600},
    {"ore", Time, 3600},
    {"uur", Time, 3600},
    {"uren", Time, 3600},
    {"saat", Time, 3600},
    {"day", Time, 86400},
    {"days", Time, 86400},
    {"tag", Time, 86400},
    {"tage", Time, 86400},
    {"tagen", Time, 86400},
    {"jour", Time, 86400},
    {"jours", Time, 86400},
    {"día", Time, 86400},
    {"días", Time, 86400},
    {"dias", Time, 86400},
    {"giorno", Time, 86400},
    {"giorni", Time, 86400},
    {"dag", Time, 86400},
    {"dagen", Time, 86400},
    {"gün", Time, 86400},
    {"week", Time, 604800},
    {"weeks", Time, 604800},
    {"woche", Time, 604800},
    {"wochen", Time, 604800},
    {"semaine", Time, 604800},
    {"semaines", Time, 604800},
    {"semana", Time, 604800},
    {"semanas", Time, 604800},
    {"settimana", Time, 604800},
    {"settimane", Time, 604800},
    {"weken", Time, 604800},
    {"hafta", Time, 604800},
    {"month", Time, 2629800},
    {"months", Time, 2629800},
    {"monat", Time, 2629800},
    {"monate", Time, 2629800},
    {"monaten", Time, 2629800},
    {"mois", Time, 2629800},
    {"mes", Time, 2629800},
    {"meses", Time, 2629800},
    {"mese", Time, 2629800},
    {"mesi", Time, 2629800},
    {"maand", Time, 2629800},
    {"maanden", Time, 2629800},
    {"ay", Time, 2629800},
    {"year", Time, 31557600},
    {"years", Time, 31557600},
    {"yr", Time, 31557600},
    {"yrs", Time, 31557600},
    {"jahr", Time, 31557600},
    {"jahre", Time, 31557600},
    {"jahren", Time, 31557600},
    {"an", Time, 31557600}, // French: "garantie 1 an"; English writes no "an" after a number
    {"ans", Time, 31557600},
    {"année", Time, 31557600},
    {"années", Time, 31557600},
    {"año", Time, 31557600},
    {"años", Time, 31557600},
    {"anno", Time, 31557600},
    {"anni", Time, 31557600},
    {"jaar", Time, 31557600},
    {"jaren", Time, 31557600},
    {"yıl", Time, 31557600},
    {"秒", Time, 1},
    {"分", Time, 60},
    {"分間", Time, 60},
    {"時間", Time, 3600},
    {"日", Time, 86400},
    {"日間", Time, 86400},
    {"週間", Time, 604800},
    {"ヶ月", Time, 2629800},
    {"か月", Time, 2629800},
    {"カ月", Time, 2629800},
    {"ヵ月", Time, 2629800},
    {"年", Time, 31557600},
    {"年間", Time, 31557600},
    // data, rates, frequency
    {"kb", Data, 1},
    {"mb", Data, 1000},
    {"gb", Data, 1e6},
    {"tb", Data, 1e9},
    {"Go", Data, 1e6, true},
    {"Mo", Data, 1000, true},
    {"kbps", DataRate, 1},
    {"mbps", DataRate, 1000},
    {"mbit/s", DataRate, 1000},
    {"gbps", DataRate, 1e6},
    {"gbit/s", DataRate, 1e6},
    {"hz", Frequency, 1},
    {"khz", Frequency, 1e3},
    {"mhz", Frequency, 1e6},
    {"ghz", Frequency, 1e9},
    // temperature, percent, angle
    {"°c", Temperature, 1},
    {"° c", Temperature, 1},
    {"ºc", Temperature, 1},
    {"\xE2\x84\x83", Temperature, 1}, // ℃
    {"degrees celsius", Temperature, 1},
    {"°f", Temperature, 5.0 / 9.0, false, -32},
    {"° f", Temperature, 5.0 / 9.0, false, -32},
    {"ºf", Temperature, 5.0 / 9.0, false, -32},
    {"\xE2\x84\x89", Temperature, 5.0 / 9.0, false, -32}, // ℉
    {"degrees fahrenheit", Temperature, 5.0 / 9.0, false, -32},
    {"°", Angle, 1},
    {"degrees", Angle, 1},
    {"%", Percent, 1},
    {"percent", Percent, 1},
    {"per cent", Percent, 1},
    {"prozent", Percent, 1},
    {"pour cent", Percent, 1},
    {"por ciento", Percent, 1},
    {"per cento", Percent, 1},
    {"procent", Percent, 1},
    {"パーセント", Percent, 1},
    // how many times as much
    {"x", Multiplier, 1, true},
    {"times", Multiplier, 1},
    {"mal", Multiplier, 1},
    {"fois", Multiplier, 1},
    {"veces", Multiplier, 1},
    {"volte", Multiplier, 1},
    {"keer", Multiplier, 1},
    {"kat", Multiplier, 1},
    {"倍", Multiplier, 1},
    // the rest of a product's page
    {"db", Sound, 1},
    {"decibels", Sound, 1},
    {"km/h", Speed, 1},
    {"mph", Speed, 1.609344},
    {"rpm", Turns, 1},
    {"fps", Turns, 1},
    {"psi", Pressure, 6.894757},
    {"bar", Pressure, 100},
    {"kpa", Pressure, 1},
    {"pa", Pressure, 0.001, true},
    {"lm", Light, 1},
    {"lumen", Light, 1},
    {"lumens", Light, 1},
    {"nits", Light, 1},
    {"mp", Pixels, 1e6},
    {"megapixel", Pixels, 1e6},
    {"megapixels", Pixels, 1e6},
    {"px", Pixels, 1},
    {"pixels", Pixels, 1},
    {"dpi", Density, 1},
    {"ppi", Density, 1},
};

// The units longest first, so that "mAh" is taken before "mA" and "fl oz" before "fl".
const std::vector<const Unit*>& units_longest_first()
{
    // Built on first use and kept. The pointers lead into the constant table, so they stay valid
    // for the whole run and can be handed out in results.
    static const std::vector<const Unit*> units = [] {
        std::vector<const Unit*> all;
        for (const Unit& unit : Units) {
            all.push_back(&unit);
        }
        // Length is counted in bytes, which is enough here: a text that is the beginning of
        // another is also shorter in bytes. The stable sort leaves units of equal length in the
        // order of the table.
        std::stable_sort(all.begin(), all.end(),
                         [](const Unit* a, const Unit* b) { return a->text.size() > b->text.size(); });
        return all;
    }();
    return units;
}

// The units whose text begins with `byte` (in lower case), longest first.
const std::vector<const Unit*>& units_starting_with(char byte)
{
    // Filing by first byte spares unit_after from trying the whole table at every number. Texts in
    // other scripts go by their UTF-8 lead byte.
    static const std::array<std::vector<const Unit*>, 256> buckets = [] {
        std::array<std::vector<const Unit*>, 256> all;
        for (const Unit* unit : units_longest_first()) {
            // The table holds "W" and "Go" with capitals, so the byte is lowered to meet the
            // lowered byte the caller looks up. The cast keeps bytes above 0x7F from becoming
            // negative indexes. Walking the sorted list means each bucket is longest first as
            // well.
            all[static_cast<unsigned char>(lower(unit->text.front()))].push_back(unit);
        }
        return all;
    }();
    return buckets[static_cast<unsigned char>(byte)];
}

// These signs for inches can also be quotation marks, so unit_after demands that they touch the
// number unless it is reading facts.
bool is_mark_unit(const Unit& unit)
{
    return unit.text == "\"" || unit.text == "''" || unit.text == "\xE2\x80\xB3";
}

// ---------------------------------------------------------------------------------------------------------
// Words around numbers.

// After a number these words say nothing countable: "5 of them", "in 2019 the", "top 3 in".
constexpr std::string_view NotCounted[] = {
    "of",
    "to",
    "and",
    "or",
    "in",
    "on",
    "at",
    "for",
    "with",
    "the",
    "a",
    "an",
    "is",
    "are",
    "was",
    "were",
    "by",
    "from",
    "out",
    "than",
    "per",
    "more",
    "less",
    "over",
    "under",
    "up",
    "as",
    "so",
    "if",
    "it",
    "its",
    "that",
    "this",
    "which",
    "who",
    "be",
    "but",
    "not",
    "no",
    "yes",
    "all",
    "each",
    "every",
    "then",
    "when",
    "while",
    "into",
    "onto",
    "also",
    "only",
    "just",
    "about",
    "around",
    "plus",
    "minus",
    "inclusive",
    "included",
    "st",
    "nd",
    "rd",
    "th",
    "am",
    "pm",
    "und",
    "oder",
    "mit",
    "von",
    "zu",
    "im",
    "für",
    "bis",
    "der",
    "die",
    "das",
    "den",
    "dem",
    "ein",
    "eine",
    "ist",
    "sind",
    "auf",
    "aus",
    "bei",
    "pro",
    "je",
    "et",
    "ou",
    "de",
    "du",
    "des",
    "le",
    "la",
    "les",
    "un",
    "une",
    "en",
    "au",
    "aux",
    "pour",
    "avec",
    "sur",
    "par",
    "est",
    "sont",
    "er",
    "ère",
    "e",
    "ème",
    "y",
    "o",
    "el",
    "los",
    "las",
    "con",
    "por",
    "para",
    "es",
    "son",
    "del",
    "al",
    "º",
    "ª",
    "e",
    "il",
    "lo",
    "gli",
    "di",
    "da",
    "con",
    "per",
    "su",
    "è",
    "sono",
    "dei",
    "delle",
    "en",
    "het",
    "een",
    "van",
    "met",
    "voor",
    "op",
    "te",
    "is",
    "zijn",
    "tot",
    "ve",
    "ile",
    "bir",
    "için",
    "veya",
    "da",
    "de",
    "x",
    // months: a date is no claim of the product
    "jan",
    "feb",
    "mar",
    "apr",
    "may",
    "jun",
    "jul",
    "aug",
    "sep",
    "sept",
    "oct",
    "nov",
    "dec",
    "january",
    "february",
    "march",
    "april",
    "june",
    "july",
    "august",
    "september",
    "october",
    "november",
    "december",
    "januar",
    "februar",
    "märz",
    "mai",
    "juni",
    "juli",
    "oktober",
    "dezember",
    "janvier",
    "février",
    "mars",
    "avril",
    "juin",
    "juillet",
    "août",
    "septembre",
    "octobre",
    "novembre",
    "décembre",
    "enero",
    "febrero",
    "marzo",
    "abril",
    "mayo",
    "junio",
    "julio",
    "agosto",
    "septiembre",
    "octubre",
    "noviembre",
    "diciembre",
    "gennaio",
    "febbraio",
    "aprile",
    "maggio",
    "giugno",
    "luglio",
    "settembre",
    "ottobre",
    "dicembre",
    "januari",
    "februari",
    "maart",
    "mei",
    "augustus",
    "ocak",
    "şubat",
    "mart",
    "nisan",
    "mayıs",
    "haziran",
    "temmuz",
    "ağustos",
    "eylül",
    "ekim",
    "kasım",
    "aralık",
};

// A number after these names a thing rather than counting it: "Book 8", "model 45960", "Season 2 episodes".
constexpr std::string_view NamingWords[] = {
    "book",     "no",      "no.",      "nr",         "nr.",    "number", "model",   "modell",  "modèle",  "modelo",
    "modello",  "version", "versione", "versión",    "series", "season", "staffel", "chapter", "kapitel", "step",
    "schritt",  "level",   "gen",      "generation", "vol",    "vol.",   "volume",  "band",    "part",    "teil",
    "tome",     "type",    "typ",      "class",      "klasse", "grade",  "size",    "größe",   "taille",  "talla",
    "taglia",   "maat",    "edition",  "question",   "frage",  "pick",   "product", "produkt", "produit", "producto",
    "prodotto", "item",    "nummer",   "numéro",     "número",
};

// Words that widen what a figure may be: "about 15 kg", "rund 110 kcal", "up to 40 hours".
constexpr std::string_view Hedges[] = {
    "about",    "around",   "approximately", "approx.",   "approx",    "roughly",  "nearly",
    "almost",   "up to",    "over",          "more than", "less than", "under",    "at least",
    "close to", "some",     "circa",         "ca.",       "c.",        "rund",     "etwa",
    "ungefähr", "bis zu",   "über",          "fast",      "knapp",     "mehr als", "weniger als",
    "environ",  "près de",  "jusqu'à",       "plus de",   "moins de",  "presque",  "aproximadamente",
    "unos",     "unas",     "alrededor de",  "hasta",     "más de",    "casi",     "cerca de",
    "quasi",    "fino a",   "oltre",         "più di",    "intorno a", "ongeveer", "bijna",
    "ruim",     "meer dan", "tot",           "yaklaşık",  "約",        "およそ",   "~",
    "≈",        "+/-",
};

// A list of words sorted once, for looking words up in it quickly.
template <std::size_t N> std::vector<std::string_view> sorted_words(const std::string_view (&words)[N])
{
    // The views point at string literals, so copying them is cheap and they do not dangle. A word
    // listed twice just yields two equal neighbours, which a binary search tolerates.
    std::vector<std::string_view> all(std::begin(words), std::end(words));
    std::sort(all.begin(), all.end());
    return all;
}

// The list must come from sorted_words: a binary search in an unsorted list would miss words
// without any sign of it. The word must be lowered already.
bool one_of_sorted(const std::vector<std::string_view>& sorted, std::string_view word)
{
    return std::binary_search(sorted.begin(), sorted.end(), word);
}

// Money: before or after the amount.
constexpr std::string_view CurrencyBefore[] = {
    "US$", "CA$", "C$",  "A$",  "AU$", "$",   "€",   "£",   "¥",  "￥",  "₹",   "₺",  "Rs.", "Rs",  "INR",
    "AED", "USD", "EUR", "GBP", "CAD", "AUD", "JPY", "TRY", "TL", "SAR", "Dhs", "Dh", "د.إ", "Fr.", "CHF",
};
// The order is free for names in letters: at "20 euros" the entry "euro" is refused because an "s"
// follows, and "euros" matches later. In the list for signs before the amount it does matter, as
// "US$" has to be tried before "$" to take in the whole sign.
constexpr std::string_view CurrencyAfter[] = {
    "€",       "$",        "£",        "₺",        "円",        "EUR",   "USD",   "AED",    "GBP",   "CAD",   "AUD",
    "INR",     "JPY",      "TRY",      "TL",       "CHF",       "Dhs",   "euro",  "euros",  "Euro",  "Euros", "dollar",
    "dollars", "dirham",   "dirhams",  "yen",      "lira",      "liras", "rupee", "rupees", "pence", "cents", "cent",
    "Cent",    "centimes", "céntimos", "centavos", "centesimi", "kuruş", "درهم",  "Dollar",
};

// Works on single bytes and knows nothing of context, so the dot of an abbreviation or of "2.5"
// ends a sentence as well. Line breaks and semicolons count too, which keeps matches inside one
// statement.
bool sentence_end(char c)
{
    return c == '.' || c == '!' || c == '?' || c == '\n' || c == ';';
}

// ---------------------------------------------------------------------------------------------------------
// Numbers.

struct Number
{
    // Byte offsets, half open: `end` is the first byte after the last digit.
    std::size_t begin = 0;
    std::size_t end = 0;
    // Each reading carries how far the written digits reach: "12.5" is 12.5 give or take 0.05,
    // while "12" is 12 give or take 0.5. There can be two readings where a mark is ambiguous, and
    // none at all when `code` is set.
    std::vector<std::pair<double, double>> readings; // value, half step of the last digit
    bool whole = true;                               // no decimal reading
    bool code = false;                               // "06.4507.9990": a code, not a number
};

// Expects digits only. Adding up in a double means a very long run of digits loses precision but
// cannot overflow the way an integer would; an empty run gives 0.
double digits_value(std::string_view digits)
{
    double value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// The number at `i` (a digit), in the forms the stores' languages write: 1250, 1,250, 1.250, 1 250 (with a
// no-break space), 12.5, 12,5, 1.234,5, 1,234.5.
Number read_number(std::string_view s, std::size_t i)
{
    // Splits the text into groups of digits and the marks between them, one group more than marks,
    // and only then decides what the marks mean. The caller guarantees a digit at the start, so
    // the first group is not empty.
    Number n;
    n.begin = i;
    std::vector<std::string_view> groups;
    std::vector<char> marks; // ',', '.', or ' ' for a no-break space
    std::size_t at = i;
    for (;;) {
        const std::size_t start = at;
        while (at < s.size() && is_digit(static_cast<unsigned char>(s[at]))) {
            ++at;
        }
        groups.push_back(s.substr(start, at - start));
        // A dot or comma belongs to the number only when a digit follows. In "weighs 20." the dot
        // is left alone as the end of the sentence.
        if (at + 1 < s.size() && (s[at] == '.' || s[at] == ',') && is_digit(static_cast<unsigned char>(s[at + 1]))) {
            marks.push_back(s[at]);
            ++at;
            continue;
        }
        std::size_t length = 0;
        if (at < s.size()) {
            const char32_t c = code_point_at(s, at, &length);
            // A no-break space joins groups only before exactly three digits: "1 250" becomes
            // 1250, while a following "2019" is a number of its own. The ordinary blank is not in
            // the test, because it separates numbers in running text.
            if ((c == 0xA0 || c == 0x202F || c == 0x2009) && at + length + 3 <= s.size()) {
                const std::string_view next = s.substr(at + length, 3);
                const bool three = std::all_of(next.begin(), next.end(), [](char d) { return is_digit(d); });
                const bool fourth = at + length + 3 < s.size() && is_digit(s[at + length + 3]);
                if (three && !fourth) {
                    marks.push_back(' ');
                    at += length;
                    continue;
                }
            }
        }
        break;
    }
    n.end = at;
    // The fraction is scaled by its own number of digits, and so is the half step: "1.50" gives 1
    // + 50 / 100 = 1.5 with a half step of 0.005, finer than the 0.05 of "1.5".
    const auto decimal = [](std::string_view whole, std::string_view fraction) {
        return std::pair<double, double>{digits_value(whole) + digits_value(fraction) / std::pow(10.0, fraction.size()),
                                         0.5 / std::pow(10.0, fraction.size())};
    };
    if (marks.empty()) {
        n.readings.push_back({digits_value(groups[0]), 0.5});
        return n;
    }
    const bool all_same = std::all_of(marks.begin(), marks.end(), [&](char m) { return m == marks.front(); });
    if (marks.size() == 1) {
        // A space can only separate thousands, so this case has one reading and `whole` stays
        // true.
        if (marks[0] == ' ') {
            n.readings.push_back({digits_value(std::string(groups[0]) + std::string(groups[1])), 0.5});
            return n;
        }
        // One dot or comma is read as a decimal mark first. "1,250" yields 1.25 give or take
        // 0.0005 and, through the test below, 1250 give or take 0.5; a match with either is enough
        // later. "0.250" and "12.50" keep the decimal reading alone.
        n.readings.push_back(decimal(groups[0], groups[1]));
        n.whole = false;
        if (groups[1].size() == 3 && groups[0] != "0" && groups[0].size() <= 3) {
            // 1,250 mAh in English is 1250; 1,250 kg in German is 1.25.
            n.readings.push_back({digits_value(std::string(groups[0]) + std::string(groups[1])), 0.5});
        }
        return n;
    }
    // Several marks: all but the last are thousands marks, between groups of three digits.
    const std::size_t thousands = all_same ? marks.size() : marks.size() - 1;
    std::string whole(groups[0]);
    for (std::size_t k = 1; k <= thousands; ++k) {
        // A group that is not three digits long, or a change of mark before the last, cannot be a
        // written number. "1.2.3" stops here at its second group and is marked as a code, without
        // readings.
        if (groups[k].size() != 3 || (k > 1 && marks[k - 1] != marks[0])) {
            n.code = true;
            return n;
        }
        whole += groups[k];
    }
    // With thousands marks the first group may have at most three digits, so "1234.567.890" is a
    // code too.
    if (groups[0].size() > 3) {
        n.code = true;
        return n;
    }
    if (all_same) {
        n.readings.push_back({digits_value(whole), 0.5});
    } else {
        n.readings.push_back(decimal(whole, groups.back()));
        n.whole = false;
    }
    return n;
}

// A match of unit_after: the table row, not null once returned, and the position just behind its
// text.
struct UnitAt
{
    const Unit* unit = nullptr;
    std::size_t end = 0;
};

// The unit that follows a number ending at `i`: attached, after one blank, or after a hyphen ("5-year").
std::optional<UnitAt> unit_after(std::string_view s, std::string_view low, std::size_t i, bool lenient)
{
    // The three ways of joining are tried in this order and the first match wins, so an attached
    // unit beats one after a blank.
    for (const int gap : {0, 1, 2}) {
        std::size_t at = i;
        if (gap == 1) {
            const std::size_t blank = blanks_at(s, i);
            if (blank == 0) {
                continue;
            }
            at += blank;
        } else if (gap == 2) {
            // The letter after the hyphen tells "5-year" from the range "5-10", whose hyphen must
            // stay for skip_range_word.
            if (i >= s.size() || s[i] != '-' || i + 1 >= s.size() || !is_letter(code_point_at(s, i + 1))) {
                continue;
            }
            at += 1;
        }
        if (at >= s.size()) {
            continue;
        }
        for (const Unit* unit : units_starting_with(lower(s[at]))) {
            // In a written text a quotation mark after a blank most likely opens a quotation, as
            // in 5 "best" picks. Facts read leniently may put a blank before the inch sign, but
            // not a hyphen.
            if (is_mark_unit(*unit) && gap != 0 && !(lenient && gap == 1)) {
                continue;
            }
            // Both views have the same offsets, so only the choice of text differs: the original
            // for symbols whose case matters, the lowered copy for the rest.
            const std::string_view in = unit->exact_case ? s : low;
            if (!starts_with_at(in, at, unit->text)) {
                continue;
            }
            const std::size_t end = at + unit->text.size();
            const char32_t last = code_point_before(unit->text, unit->text.size());
            // The unit has to end the word. In "5 grand" both "gr" and "g" are followed by a
            // letter and refused. Signs such as "%" or "°" have no such condition.
            if (is_letter(last) && end < s.size() && is_letter(code_point_at(s, end))) {
                continue;
            }
            // A digit right after a unit of letters makes it something else: "20 m2" is an area
            // and must not be read as a length of 20 m.
            if (is_letter(last) && end < s.size() && is_digit(s[end])) {
                continue;
            }
            if (unit->text == "in" || unit->text == "x") {
                // "3 in 1", "5-in-1": no inches; "4 x 3": no multiplier but a list of sizes.
                std::size_t next = end + blanks_at(s, end, 2);
                // Looks past up to two blanks. "10x zoom" remains a multiplier because a letter
                // follows, whereas the "x" of "4 x 3" is refused and left for skip_times_sign.
                if (next < s.size() && (s[next] == '-' || is_digit(s[next]))) {
                    continue;
                }
                if (unit->text == "in" && gap != 0 && next < s.size() && is_letter(code_point_at(s, next))) {
                    // "5 in the box": a word follows, so "in" is the preposition.
                    continue;
                }
            }
            return UnitAt{unit, end};
        }
    }
    return std::nullopt;
}

// The word that follows a number ending at `i` ("36 batteries", "3-pack", "100枚"), when it counts something.
std::optional<std::size_t> counted_word_after(std::string_view s, std::string_view low, std::size_t i)
{
    // Returns where the counted word ends, or nothing when the number stands alone or before a
    // word that counts nothing. One hyphen or one blank may stand between; the word may also touch
    // the number.
    std::size_t at = i;
    if (at < s.size() && s[at] == '-') {
        ++at;
    } else {
        at += blanks_at(s, at);
    }
    if (at >= s.size()) {
        return std::nullopt;
    }
    std::size_t length = 0;
    const char32_t first = code_point_at(s, at, &length);
    // Japanese has no blanks to end a word at, so it gets its own rule: one character is taken as
    // the counter, as in "100枚", and only katakana is followed further.
    if (is_cjk(first)) {
        if (first == U'月' || first == U'位' || first == U'番' || first == U'第' || first == U'つ') {
            return std::nullopt; // a date, a rank, an ordinal
        }
        std::size_t end = at + length;
        // A counter word in katakana ("ページ", "パック") runs on.
        while (end < s.size()) {
            std::size_t next_length = 0;
            const char32_t c = code_point_at(s, end, &next_length);
            if (!(c >= 0x30A0 && c <= 0x30FF) || !(first >= 0x30A0 && first <= 0x30FF)) {
                break;
            }
            end += next_length;
        }
        return end;
    }
    if (!is_letter(first)) {
        return std::nullopt;
    }
    std::size_t end = at;
    // Stops at the first character that is no letter, so a hyphen or digit ends the word: "36
    // AA-cells" counts up to "AA".
    while (end < s.size()) {
        std::size_t next_length = 0;
        const char32_t c = code_point_at(s, end, &next_length);
        if (!is_letter(c)) {
            break;
        }
        end += next_length;
    }
    const std::string_view word = low.substr(at, end - at);
    // Sorted on the first call and shared by later ones. The word comes from the lowered text, as
    // the list is in lower case.
    static const std::vector<std::string_view> not_counted = sorted_words(NotCounted);
    // The size is in bytes, so a lone ASCII letter is refused as too little to be a thing that is
    // counted.
    if (word.size() < 2 || one_of_sorted(not_counted, word)) {
        return std::nullopt;
    }
    return end;
}

// Exactly four bytes long, without marks, from 1900 to 2099. "2,019" is five bytes and has two
// readings, so it is no year. Callers use it to keep "in 2019 models" from being a count; a number
// with a unit, like "2000 mAh", is unaffected.
bool year_like(const Number& n)
{
    return n.whole && n.end - n.begin == 4 && n.readings.size() == 1 && n.readings[0].first >= 1900 &&
           n.readings[0].first <= 2099;
}

// One quantity of a figure: a number and the unit that applies to it.
struct Element
{
    // The number and unit are kept apart until the whole figure is read, because a unit written
    // once at the end may apply to earlier numbers as well.
    Number number;
    const Unit* unit = nullptr;
    std::size_t end = 0; // after its unit, or after the number
};

// What figures_of hands out: a stretch of text and the quantities in it. A range or a list of
// sizes is one figure with several quantities, all of which must be borne out.
struct Figure
{
    std::size_t begin = 0;
    std::size_t end = 0;
    // In base units, each with all its readings. Left empty for a price, which is reported without
    // being compared.
    std::vector<FactsIndex::Quantity> quantities;
    bool counted = false; // a count of things, not a measure
    bool price = false;
    // Widens the comparison: find_claims then allows an extra 5 percent of the value.
    bool hedged = false;
    // Used while a figure is being read; figures_of steps over such a stretch instead of returning
    // it.
    bool skip = false; // a code, a date, a name: no claim
};

// Turns a number as written into base units, keeping every reading. Without a unit it becomes a
// count.
FactsIndex::Quantity quantity_of(const Number& number, const Unit* unit)
{
    FactsIndex::Quantity q;
    q.dimension = unit ? unit->dimension : Count;
    for (const auto& [value, step] : number.readings) {
        if (unit) {
            // The offset moves the value but not its tolerance, so only the factor applies to the
            // half step. "68 °F" becomes 20 give or take 0.5 * 5 / 9, about 0.28.
            q.readings.push_back({(value + unit->offset) * unit->factor, step * unit->factor});
        } else {
            q.readings.push_back({value, step});
        }
    }
    return q;
}

std::size_t skip_range_word(std::string_view s, std::string_view low, std::size_t i)
{
    // "15-20", "15 – 20", "15 to 20", "15 bis 20", "de 15 à 20", "15 a 20", "15 tot 20", "15～20"
    std::size_t at = i + blanks_at(s, i);
    // Dashes may touch the numbers on both sides; the words further down need a blank before and
    // after, as "20to" or "to5" are no ranges.
    for (const std::string_view dash : {"-", "\xE2\x80\x93", "\xE2\x80\x94", "~", "\xEF\xBD\x9E", "\xE3\x80\x9C"}) {
        if (starts_with_at(s, at, dash)) {
            const std::size_t after = at + dash.size();
            return after + blanks_at(s, after);
        }
    }
    if (at == i) {
        return i; // the words need a blank before them
    }
    for (const std::string_view word : {"to", "bis", "à", "a", "al", "tot", "till", "until", "ile"}) {
        if (word_at(low, at, word)) {
            const std::size_t after = at + word.size();
            const std::size_t blank = blanks_at(s, after);
            return blank ? after + blank : i;
        }
    }
    return i;
}

std::size_t skip_times_sign(std::string_view s, std::string_view low, std::size_t i)
{
    // Same agreement as skip_range_word: an unchanged `i` means no sign was found. The signs may
    // touch the numbers, "4x3", but "by" must be a word between blanks.
    std::size_t at = i + blanks_at(s, i);
    for (const std::string_view sign : {"x", "X", "\xC3\x97", "*"}) {
        if (starts_with_at(s, at, sign)) {
            const std::size_t after = at + sign.size();
            return after + blanks_at(s, after);
        }
    }
    if (at > i && word_at(low, at, "by")) {
        const std::size_t after = at + 2;
        const std::size_t blank = blanks_at(s, after);
        return blank ? after + blank : i;
    }
    return i;
}

// A number may begin a figure at `i`: not inside a word, a code or a name ("B6", "C++20", "MIL-STD-810", "#1").
bool number_may_start(std::string_view s, std::size_t i, bool lenient)
{
    // Expects a digit at `i` and judges by the one or two characters before it. At the start of
    // the text code_point_before gives 0, which passes all the tests.
    std::size_t before_start = 0;
    const char32_t before = code_point_before(s, i, &before_start);
    // A digit before means the scan is inside a number it has already refused, so its tail must
    // not be read as a new one.
    if (is_digit(before)) {
        return false;
    }
    // Strictly, "B6" holds no quantity. In facts a letter may touch the number, as in "AC250V";
    // figures_of then still refuses to count it unless it has a unit.
    if (is_letter(before)) {
        return lenient;
    }
    if (before == '#' || before == 0x2116 || before == '_') {
        return false;
    }
    // One of these marks is harmless after a blank, as in " -20", but between two parts it joins
    // them: the "810" of "MIL-STD-810" belongs to the letters before the hyphen. That needs a look
    // at the character before the mark.
    if (before == '+' || before == '-' || before == '/' || before == '.' || before == ':' || before == ',') {
        const char32_t two = before_start > 0 ? code_point_before(s, before_start) : 0;
        if (is_letter(two) || is_digit(two) || (before == '+' && two == '+')) {
            // Facts may follow a joining plus or hyphen. A dot, comma, colon or slash stays
            // forbidden there too, because the digits after it are the rest of a number, ratio or
            // date.
            return lenient && before != '.' && before != ':' && before != ',' && before != '/';
        }
    }
    return true;
}

bool named_before(std::string_view low, std::size_t i)
{
    // Steps back over blanks and "#" to the end of the previous word; with nothing to step over,
    // the number touches its neighbour and is no case of "Book 8".
    std::size_t at = i;
    while (at > 0 && (low[at - 1] == ' ' || low[at - 1] == '#')) {
        --at;
    }
    if (at == i) {
        return false;
    }
    std::size_t start = at;
    while (start > 0) {
        std::size_t prev = 0;
        const char32_t c = code_point_before(low, start, &prev);
        // Dots are collected along with letters so that "no." and "vol." are found in the list as
        // they are written.
        if (!is_letter(c) && c != '.') {
            break;
        }
        start = prev;
    }
    const std::string_view word = low.substr(start, at - start);
    static const std::vector<std::string_view> naming = sorted_words(NamingWords);
    return one_of_sorted(naming, word);
}

// A number just after a name inside a sentence names a model or a version rather than counting: "Windows 11
// laptops", "Switch 2 console", "Galaxy S23". A capital at the start of a sentence is no name ("Includes 36").
bool after_a_name(std::string_view s, std::size_t i)
{
    // Looks back in three steps: a blank right before the number, a word before that starting with
    // a capital, and something before the word that shows it is inside a sentence.
    std::size_t at = i;
    if (at == 0 || s[at - 1] != ' ') {
        return false;
    }
    --at;
    std::size_t start = at;
    while (start > 0) {
        std::size_t prev = 0;
        const char32_t c = code_point_before(s, start, &prev);
        if (!is_letter(c) && !is_digit(c)) {
            break;
        }
        start = prev;
    }
    // Only A to Z count as capitals. The word may contain digits, as in "S23", but must begin with
    // the letter.
    if (start == at || !(s[start] >= 'A' && s[start] <= 'Z')) {
        return false;
    }
    std::size_t before = start;
    while (before > 0 && (s[before - 1] == ' ' || s[before - 1] == '"' || s[before - 1] == '(')) {
        --before;
    }
    // In "Includes 36 pens" nothing comes before the word, so its capital proves nothing and the
    // number counts. In "runs Windows 11 laptops" a letter comes before it, so 11 belongs to the
    // name. A colon or ">" counts as a start as well.
    return before > 0 && !sentence_end(s[before - 1]) && s[before - 1] != ':' && s[before - 1] != '>';
}

bool hedged_before(std::string_view low, std::size_t i)
{
    // Compares backwards from the last character before the number, so no boundary is needed at
    // the end of the hedge.
    std::size_t at = i;
    while (at > 0 && low[at - 1] == ' ') {
        --at;
    }
    for (const std::string_view hedge : Hedges) {
        if (at >= hedge.size() && low.compare(at - hedge.size(), hedge.size(), hedge) == 0) {
            const std::size_t start = at - hedge.size();
            // The front must be a word boundary: in "breakfast 20" the ending "fast" is preceded
            // by a letter and is no hedge. Signs such as "~" and "約" are not letters to is_letter
            // and may follow anything.
            if (start == 0 || !is_letter(code_point_before(low, start)) || !is_letter(code_point_at(hedge, 0))) {
                return true;
            }
        }
    }
    return false;
}

// Where money is named just before `i`, or npos.
std::size_t currency_before(std::string_view s, std::size_t i)
{
    // Allows one blank or one no-break space (C2 A0) between the sign and the amount, stepping
    // back by one byte or two.
    std::size_t at = i;
    if (at > 0 && s[at - 1] == ' ') {
        --at;
    } else if (at >= 2 && static_cast<unsigned char>(s[at - 2]) == 0xC2 &&
               static_cast<unsigned char>(s[at - 1]) == 0xA0) {
        at -= 2;
    }
    for (const std::string_view sign : CurrencyBefore) {
        if (at >= sign.size() && s.compare(at - sign.size(), sign.size(), sign) == 0) {
            const std::size_t start = at - sign.size();
            const bool letters = is_ascii_letter(static_cast<unsigned char>(sign.front()));
            // A sign that begins with a letter must not be the tail of a longer word. The search
            // goes on after a refusal, so a shorter sign inside it, such as "$", can still match.
            if (letters && start > 0 && is_letter(code_point_before(s, start))) {
                continue;
            }
            if (!letters || at < i || at == i) {
                return start;
            }
        }
    }
    return std::string_view::npos;
}

// Where money named just after `i` ends, or npos.
std::size_t currency_after(std::string_view s, std::size_t i)
{
    // The position may equal the text's end; starts_with_at then refuses every sign and the result
    // is npos.
    const std::size_t at = i + blanks_at(s, i);
    for (const std::string_view sign : CurrencyAfter) {
        if (!starts_with_at(s, at, sign)) {
            continue;
        }
        const std::size_t end = at + sign.size();
        const bool letters = is_letter(code_point_before(sign, sign.size()));
        // Keeps "cent" from matching in "20 century". Signs such as "€" may be followed by a
        // letter.
        if (letters && end < s.size() && is_letter(code_point_at(s, end))) {
            continue;
        }
        return end;
    }
    return std::string_view::npos;
}

// Every figure of a text, prices among them. `lenient` reads the facts, where "AC250V" and "14.7 "" are
// quantities too; a text the model wrote is read strictly.
std::vector<Figure> figures_of(std::string_view s, std::string_view low, bool lenient,
                               const std::vector<std::pair<std::size_t, std::size_t>>& taken)
{
    // Scans for digits and builds one figure from each place where a number may start. The
    // position grows on every pass, and after a figure it jumps behind it, so no part of a figure
    // is read twice.
    std::vector<Figure> figures;
    std::size_t i = 0;
    // The spans belong to standards found earlier. Without them the digits of a name like
    // "Bluetooth 5.3" could be read as a figure of their own.
    const auto inside_taken = [&](std::size_t at) {
        return std::any_of(taken.begin(), taken.end(),
                           [at](const auto& span) { return at >= span.first && at < span.second; });
    };
    while (i < s.size()) {
        if (!is_digit(static_cast<unsigned char>(s[i])) || inside_taken(i) || !number_may_start(s, i, lenient)) {
            ++i;
            continue;
        }
        Figure figure;
        figure.begin = i;
        std::vector<Element> elements;
        bool range = false;
        std::size_t at = i;
        // Collects the numbers of one figure: a single one, a range of two, or a list of sizes.
        // Each turn reads a number, its unit, and then whatever sign leads to the next number.
        for (;;) {
            Element element;
            element.number = read_number(s, at);
            // "-20 °C": a minus sign with a blank or the start before it.
            if (elements.empty() && at == i && !lenient) {
                // The sign belongs to the number only if no letter or digit is before it, which
                // tells " -20" from "10-20". Negating each reading leaves its half step positive,
                // as the comparison needs.
                std::size_t sign_start = 0;
                const char32_t sign = code_point_before(s, at, &sign_start);
                const char32_t before_sign = code_point_before(s, sign_start);
                if ((sign == '-' || sign == 0x2212) && !is_letter(before_sign) && !is_digit(before_sign)) {
                    for (auto& reading : element.number.readings) {
                        reading.first = -reading.first;
                    }
                    figure.begin = sign_start;
                }
            }
            if (element.number.code) {
                figure.skip = true;
                at = element.number.end;
                break;
            }
            at = element.number.end;
            // Ordinals: "1st", "20th", "1er", "2e", "1º", "2ª".
            for (const std::string_view suffix : {"st", "nd", "rd", "th", "er", "ème", "e", "º", "ª", "°"}) {
                if (suffix == "°" && (lenient || !elements.empty())) {
                    continue;
                }
                // The suffix must touch the number and end the word: "1st" is an ordinal, while in
                // "5stars" a letter follows the "st" and the number goes on to be counted.
                if (starts_with_at(low, at, suffix) &&
                    (at + suffix.size() >= s.size() || !is_letter(code_point_at(s, at + suffix.size()))) &&
                    suffix != "°") {
                    figure.skip = true;
                }
            }
            if (figure.skip) {
                break;
            }
            // A number followed by a slash, a colon and a digit is a ratio, a date or a time.
            if (at + 1 < s.size() && (s[at] == '/' || s[at] == ':') && is_digit(s[at + 1])) {
                figure.skip = true;
                // Swallows the whole chain, so that "12/05/2024" or "16:9" leaves no part behind
                // to be taken for a number.
                while (at < s.size() && (is_digit(s[at]) || s[at] == '/' || s[at] == ':' || s[at] == '.')) {
                    ++at;
                }
                break;
            }
            // A side's letter in a list of sizes: "14.3L x 6.7W centimeters".
            if (at < s.size() && (s[at] == 'L' || s[at] == 'W' || s[at] == 'H' || s[at] == 'D') &&
                (at + 1 >= s.size() || !is_letter(code_point_at(s, at + 1)))) {
                // The letter is dropped only within a list. In "14.3L x 6.7W" the "L" is followed
                // by a times sign and the "W" comes after an earlier element, so neither becomes
                // litres or watts; a lone "1.5L" keeps its unit.
                const bool chained = !elements.empty() || skip_times_sign(s, low, at + 1) != at + 1;
                if (chained) {
                    ++at;
                }
            }
            if (const auto unit = unit_after(s, low, at, lenient)) {
                element.unit = unit->unit;
                at = unit->end;
            }
            element.end = at;
            elements.push_back(element);
            // Another size ("4.5 x 3.2 inches") or the end of a range ("15-20 mA").
            const std::size_t times = skip_times_sign(s, low, at);
            // At most four numbers go into one list. The digit test leaves "4 x faster" alone,
            // where no further number follows the sign.
            if (times != at && times < s.size() && is_digit(s[times]) && elements.size() < 4) {
                at = times;
                continue;
            }
            const std::size_t dash = skip_range_word(s, low, at);
            // A range has one sign and must start from the first number. A unit may already stand
            // there, so both "15-20 mA" and "15 mA - 20 mA" are read.
            if (!range && dash != at && dash < s.size() && is_digit(s[dash]) && elements.size() == 1) {
                range = true;
                at = dash;
                continue;
            }
            break;
        }
        if (figure.skip) {
            i = std::max(at, i + 1);
            continue;
        }
        // "101-70-101": a third part makes it a code.
        if (range && at + 1 < s.size() && s[at] == '-' && is_digit(s[at + 1])) {
            // Runs to the end of the chain before going on, so its remaining parts are not taken
            // for new numbers.
            while (at < s.size() && (is_digit(s[at]) || s[at] == '-')) {
                ++at;
            }
            i = at;
            continue;
        }
        figure.end = at;
        // The unit of the last element goes to the others of a list of lengths or a range; in "1 x 640g" the
        // first is a count.
        const Unit* shared = elements.back().unit;
        for (auto& element : elements) {
            // In "4.5 x 3.2 inches" the first number gets inches too, making 114.3 mm and 81.28
            // mm. A unit the number already has is kept.
            if (!element.unit && shared && (range || shared->dimension == Length)) {
                element.unit = shared;
            }
        }
        const std::size_t money_before = currency_before(s, figure.begin);
        // A last number with a unit, like "20 g", is not checked for money behind it. Money in
        // front is looked for in any case, so "$20-30" is one price from the sign to the 30.
        const std::size_t money_after =
            elements.back().unit ? std::string_view::npos : currency_after(s, elements.back().number.end);
        if (money_before != std::string_view::npos || money_after != std::string_view::npos) {
            figure.price = true;
            if (money_before != std::string_view::npos) {
                figure.begin = money_before;
            }
            if (money_after != std::string_view::npos) {
                figure.end = money_after;
            }
            figures.push_back(figure);
            i = figure.end;
            continue;
        }
        const bool any_unit =
            std::any_of(elements.begin(), elements.end(), [](const Element& e) { return e.unit != nullptr; });
        // Only lenient reading gets this far with a letter before the number, since
        // number_may_start refuses it otherwise.
        const bool glued = figure.begin > 0 && is_letter(code_point_before(s, figure.begin));
        if (!any_unit) {
            const Number& only = elements.front().number;
            // A lone number without a unit counts something only if it is no year, has no naming
            // word before it and is not part of a code or name. In facts the test for a
            // capitalised name is left out, so more numbers stay available to bear a text out.
            if (elements.size() == 1 && !year_like(only) && !named_before(low, figure.begin) && !glued &&
                (lenient || !after_a_name(s, figure.begin))) {
                if (const auto word_end = counted_word_after(s, low, only.end)) {
                    figure.end = *word_end;
                    figure.counted = true;
                    figure.quantities.push_back(quantity_of(only, nullptr));
                    figures.push_back(figure);
                    i = figure.end;
                    continue;
                }
            }
            if (range && elements.size() == 2 && !glued) {
                // "1-2 business days", "3 to 4 pieces"
                if (const auto word_end = counted_word_after(s, low, elements.back().number.end)) {
                    figure.end = *word_end;
                    figure.counted = true;
                    // Both ends of the range are stored, so "3 to 4 pieces" needs facts for 3 and
                    // for 4.
                    for (const auto& element : elements) {
                        figure.quantities.push_back(quantity_of(element.number, nullptr));
                    }
                    figures.push_back(figure);
                    i = figure.end;
                    continue;
                }
            }
            if (lenient && !glued) {
                // A bare number in the facts still counts things: "Pack of 36"; one inside a code ("PS4",
                // "B00ZFOB4BK") does not.
                for (const auto& element : elements) {
                    figure.quantities.push_back(quantity_of(element.number, nullptr));
                }
                figure.counted = true;
                figures.push_back(figure);
            }
            // Read strictly, a number that counts nothing visible ("top 3 in") is dropped without
            // a figure.
            i = std::max(at, i + 1);
            continue;
        }
        if (elements.size() == 1 && year_like(elements[0].number) && elements[0].unit &&
            (elements[0].unit->text == "s" || elements[0].unit->text == "年")) {
            i = at; // "the 1990s", "2018年": a year
            continue;
        }
        for (const auto& element : elements) {
            // A number that got no unit in a list with one becomes a count: "1 x 640g" yields a
            // count of 1 and a mass of 640 g.
            figure.quantities.push_back(quantity_of(element.number, element.unit));
        }
        // Set for measures alone; counts have left the loop body further up and are compared
        // without the wider margin.
        figure.hedged = hedged_before(low, figure.begin);
        figures.push_back(figure);
        i = std::max(at, i + 1);
    }
    return figures;
}

// ---------------------------------------------------------------------------------------------------------
// Standards and ratings.

struct Standard
{
    // Span of the whole mention including its version, so that figures_of can step over all of it.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string name; // upper case, no blanks or hyphens: "IP68", "BLUETOOTH5.3", "USBC"
};

// A view into the scanned text, which has to outlive it. `end` is the position after trimming, so
// it matches the text exactly.
struct Token
{
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view text;
};

std::vector<Token> tokens_of(std::string_view s)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    const auto part = [](char c) {
        return is_ascii_letter(static_cast<unsigned char>(c)) || is_digit(c) || c == '+' || c == '-' || c == '.';
    };
    while (i < s.size()) {
        // A hyphen or dot cannot begin a token, while a plus can. Tokens are therefore not empty,
        // and standards_of may read their first character without a test.
        if (!part(s[i]) || s[i] == '-' || s[i] == '.') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < s.size() && part(s[end])) {
            ++end;
        }
        std::size_t trimmed = end;
        // "IP68." at the end of a sentence becomes "IP68". A final plus is kept, as it is part of
        // names such as "9H+".
        while (trimmed > i && (s[trimmed - 1] == '.' || s[trimmed - 1] == '-')) {
            --trimmed;
        }
        // A token glued to a letter of another script ("Größe12") is part of a word.
        tokens.push_back({i, trimmed, s.substr(i, trimmed - i)});
        // Continues after the untrimmed end, past the marks that were cut off.
        i = end;
    }
    return tokens;
}

bool all_digits(std::string_view t)
{
    // An empty text is no number. Without that test all_of would say yes to it, and "5." would
    // pass as a version with an empty second part.
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return is_digit(c); });
}

// "5", "5.3", "5.0" → "5", "5.3", "5"
std::optional<std::string> version_of(std::string_view t)
{
    // Accepts one or two digits, and after a dot just one more, so a year like "2019" or a chain
    // like "3.2.1" is no version. Dropping ".0" lets "USB 3.0" in a text meet "USB 3" in the
    // facts.
    const auto dot = t.find('.');
    const std::string_view major = t.substr(0, dot);
    if (!all_digits(major) || major.size() > 2) {
        return std::nullopt;
    }
    if (dot == std::string_view::npos) {
        return std::string(major);
    }
    const std::string_view minor = t.substr(dot + 1);
    if (!all_digits(minor) || minor.size() > 1) {
        return std::nullopt;
    }
    return minor == "0" ? std::string(major) : std::string(major) + "." + std::string(minor);
}

// Changes a to z only, so "Ü" and other multi-byte letters pass through unharmed.
std::string upper(std::string_view t)
{
    std::string out(t);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Compared in exactly this case, which keeps the French word "Ce" from being taken for the mark
// "CE".
constexpr std::string_view Marks[] = {"CE",  "FDA",  "UL",  "FCC",  "RoHS", "ETL",  "NSF",      "LFGB", "HEPA",  "BPA",
                                      "CSA", "UKCA", "PSE", "ANSI", "TÜV",  "GOTS", "OEKO-TEX", "FSC",  "DEKRA", "VDE"};
// These stand for a standard only together with the number that follows, which becomes part of the
// name.
constexpr std::string_view NumberedNorms[] = {"ISO", "EN", "DIN", "IEC", "ASTM", "JIS"};

std::vector<Standard> standards_of(std::string_view s)
{
    // Walks the tokens once. Each rule ends by going on to the next token, so the first that fits
    // wins, and a token used as a version is stepped over so that it is not judged again by
    // itself.
    std::vector<Standard> found;
    const std::vector<Token> tokens = tokens_of(s);
    const auto next = [&](std::size_t j) -> const Token* {
        if (j + 1 >= tokens.size()) {
            return nullptr;
        }
        const Token& t = tokens[j + 1];
        // Only a blank, a hyphen or a registered sign between them.
        const std::string_view gap = s.substr(tokens[j].end, t.begin - tokens[j].end);
        // Four bytes are enough for a trademark sign (three) and a blank. The set is compared byte
        // by byte, so the parts of "®" and "™" are listed singly. A comma or line break between
        // two tokens keeps them apart.
        if (gap.size() > 4 || gap.find_first_not_of(" -\xC2\xAE\xE2\x84\xA2") != std::string_view::npos) {
            return nullptr;
        }
        return &t;
    };
    for (std::size_t j = 0; j < tokens.size(); ++j) {
        const Token& t = tokens[j];
        // Every code begins with a capital or a digit, but for the words written in lower case too.
        const char first = t.text.front();
        if (first >= 'a' && first <= 'z') {
            const std::string_view word = t.text;
            const bool lower_code = word == "bluetooth" || word == "bt" || word == "wifi" || word == "wi-fi" ||
                                    word == "usb" || word == "usb-c" || word == "usbc" || word == "type-c" ||
                                    word == "thunderbolt" || word == "hdmi" || word.starts_with("mil-std") ||
                                    word.starts_with("wifi") || word.starts_with("wi-fi");
            if (!lower_code) {
                continue;
            }
        }
        // Rules that use this copy ignore case; those that use the token's own text need the
        // capitals as written.
        const std::string up = upper(t.text);
        const auto add = [&](std::size_t end, std::string name) { found.push_back({t.begin, end, std::move(name)}); };
        // The part before the first hyphen, so that "BPA-free" is recognised by its "BPA". A mark
        // that itself has a hyphen, "OEKO-TEX", is compared with the full text instead.
        const std::string_view first_part = t.text.substr(0, t.text.find('-'));
        // IP68, IPX7, IP6X; IK08
        if ((t.text.size() == 4) && (t.text.starts_with("IP") || t.text.starts_with("IK")) &&
            (is_digit(t.text[2]) || t.text[2] == 'X') && (is_digit(t.text[3]) || t.text[3] == 'X')) {
            add(t.end, std::string(t.text));
            continue;
        }
        // 9H, 9H+: the hardness of glass
        if (t.text.size() >= 2 && t.text.size() <= 4 && is_digit(t.text[0]) &&
            (t.text.ends_with("H") || t.text.ends_with("H+")) && all_digits(t.text.substr(0, t.text.find('H'))) &&
            (t.begin == 0 || !is_letter(code_point_before(s, t.begin)))) {
            // Cut after the "H", so "9H" and "9H+" get the same name and bear each other out.
            add(t.end, std::string(t.text.substr(0, t.text.find('H') + 1)));
            continue;
        }
        if (up == "BLUETOOTH" || up == "BT") {
            // The bare word is no claim that can be compared, so nothing is added without a
            // version. "BT 5.0" and "Bluetooth 5" both become "BLUETOOTH5".
            if (const Token* v = next(j)) {
                if (const auto version = version_of(v->text)) {
                    add(v->end, "BLUETOOTH" + *version);
                    ++j;
                }
            }
            continue;
        }
        if (up == "WI-FI" || up == "WIFI") {
            if (const Token* v = next(j)) {
                // A single digit, or a digit with an E as in "6E"; anything longer, such as a
                // rate, is not a generation.
                if ((v->text.size() == 1 && is_digit(v->text[0])) ||
                    (v->text.size() == 2 && is_digit(v->text[0]) && (v->text[1] == 'E' || v->text[1] == 'e'))) {
                    add(v->end, "WIFI" + upper(v->text));
                    ++j;
                }
            }
            continue;
        }
        // The version is glued on here, as in "WiFi6" or "Wi-Fi6". Taking the name from the first
        // digit on gives "WIFI6", the same as for the spelling with a blank.
        if ((up.starts_with("WIFI") || up.starts_with("WI-FI")) && up.size() <= 7 && is_digit(up.back())) {
            add(t.end, "WIFI" + up.substr(up.find_first_of("0123456789")));
            continue;
        }
        if (t.text.starts_with("802.11") && t.text.size() <= 9) {
            add(t.end, up);
            continue;
        }
        if (up == "USB-C" || up == "TYPE-C" || up == "USBC") {
            add(t.end, "USBC");
            continue;
        }
        // The connector may be spread over several tokens. "USB C" and "USB Type-C" use one more,
        // "USB Type C" two more, and all end up as "USBC"; a number instead gives a name like
        // "USB3".
        if (up == "USB") {
            if (const Token* v = next(j)) {
                const std::string vu = upper(v->text);
                if (vu == "C" || vu == "TYPE-C") {
                    add(v->end, "USBC");
                    ++j;
                } else if (vu == "TYPE" && next(j + 1) && upper(next(j + 1)->text) == "C") {
                    add(next(j + 1)->end, "USBC");
                    j += 2;
                } else if (const auto version = version_of(v->text)) {
                    add(v->end, "USB" + *version);
                    ++j;
                }
            }
            continue;
        }
        if (up == "USB4") {
            add(t.end, "USB4");
            continue;
        }
        if (up == "THUNDERBOLT" || up == "HDMI") {
            if (const Token* v = next(j)) {
                if (const auto version = version_of(v->text)) {
                    add(v->end, up + *version);
                    ++j;
                }
            }
            continue;
        }
        if (t.text == "Qi" || t.text == "Qi2") {
            add(t.end, up);
            continue;
        }
        if (up.starts_with("MIL-STD")) {
            // "MIL-STD-810H", "MIL-STD 810H" and "mil-std-810h" all give "MILSTD810H". Without a
            // number the name is "MILSTD" alone, which names() accepts for any number in the
            // facts.
            std::string name = "MILSTD";
            std::size_t end = t.end;
            std::string rest = up.substr(7);
            if (!rest.empty() && rest.front() == '-') {
                rest.erase(0, 1);
            }
            if (rest.empty()) {
                if (const Token* v = next(j); v && is_digit(v->text.front())) {
                    rest = upper(v->text);
                    end = v->end;
                    ++j;
                }
            }
            add(end, name + rest);
            continue;
        }
        // 5 ATM, 10ATM: water resistance
        if (all_digits(t.text) && t.text.size() <= 3 && next(j) && upper(next(j)->text) == "ATM") {
            add(next(j)->end, up + "ATM");
            ++j;
            continue;
        }
        // The glued form, one to three digits before "ATM". It gives the same name as the form
        // with a blank, so "5 ATM" and "5ATM" agree.
        if (up.size() >= 4 && up.size() <= 6 && up.ends_with("ATM") && all_digits(up.substr(0, up.size() - 3))) {
            add(t.end, up);
            continue;
        }
        if (up == "ENERGY" && next(j) && upper(next(j)->text) == "STAR") {
            add(next(j)->end, "ENERGYSTAR");
            ++j;
            continue;
        }
        bool numbered = false;
        for (const std::string_view norm : NumberedNorms) {
            if (t.text == norm) {
                // Only the part before the first hyphen or dot must be digits, so "EN 71-1" is
                // accepted and becomes "EN71-1". The number is required, since the letters alone
                // can be an ordinary word in capitals.
                if (const Token* v = next(j); v && all_digits(v->text.substr(0, v->text.find_first_of("-.:")))) {
                    add(v->end, std::string(norm) + upper(v->text));
                    ++j;
                    numbered = true;
                }
                break;
            }
        }
        if (numbered) {
            continue;
        }
        for (const std::string_view mark : Marks) {
            if (first_part == mark || t.text == mark) {
                // For "BPA-free" the span ends after "BPA", so the words reported are the mark and
                // not the whole compound. The name is raised to capitals, "RoHS" to "ROHS", on
                // both sides alike.
                add(first_part == mark ? t.begin + first_part.size() : t.end, upper(mark));
                break;
            }
        }
    }
    // TÜV is not one of the ASCII tokens.
    for (std::size_t at = s.find("TÜV"); at != std::string_view::npos; at = s.find("TÜV", at + 1)) {
        found.push_back({at, at + std::string_view("TÜV").size(), "TÜV"});
    }
    // The search above appends its finds at the end, out of order; this puts all of them back into
    // text order.
    std::sort(found.begin(), found.end(), [](const Standard& a, const Standard& b) { return a.begin < b.begin; });
    return found;
}

// Letters and digits alone, upper case: "USB Type-C" and "usb-c" meet as "USBTYPEC" and "USBC".
std::string squashed(std::string_view s)
{
    // The dot is kept so that "5.3" and "53" stay different, and bytes above 0x7F so that other
    // scripts do not vanish. Blanks and hyphens go, which makes the spellings of one name alike.
    // Offsets into the source are lost.
    std::string out;
    for (const char c : s) {
        if (is_ascii_letter(static_cast<unsigned char>(c)) || is_digit(c) || c == '.' ||
            (static_cast<unsigned char>(c) & 0x80)) {
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Claims of testing or use.

// A first person who did something to the product, and the words that say what: within a few words of each
// other in the same sentence (at most eight words between) ("we have tested", "wir haben den Mixer zwei Wochen
// getestet").
struct FirstPerson
{
    // Subjects are combined only with the deeds of the same entry, so an "i" in one language does
    // not pair with a verb of another. The entries are in lower case with plain apostrophes, the
    // form testing_text produces.
    std::vector<std::string_view> subjects;
    std::vector<std::string_view> deeds;
};

const FirstPerson FirstPersons[] = {
    // English (.com, .co.uk, .ca, .com.au, .in, .ae)
    {{"we", "i", "we've", "i've", "we'd", "i'd", "our team", "our testers", "our editors", "our reviewers", "my family",
      "myself", "ourselves"},
     {"tested",         "tried",
      "used",           "testing",
      "trialled",       "trialed",
      "put it through", "put them through",
      "took it",        "have been using",
      "been using",     "spent",
      "played",         "wore",
      "read",           "use it",
      "use them",       "use this",
      "using it",       "lived with"}},
    // German
    {{"wir", "ich", "haben wir", "habe ich", "hab ich", "hatten wir", "hatte ich", "unser team"},
     {"getestet", "ausprobiert", "probiert", "benutzt", "verwendet", "genutzt", "testeten", "testete", "probierten",
      "probierte", "im einsatz", "unter die lupe", "gelesen", "gespielt", "getragen"}},
    // French
    {{"nous", "j'ai", "je l'ai", "nous l'avons", "nous les avons", "je les ai", "on a", "on l'a", "notre équipe"},
     {"testé", "testée", "testés", "testées", "essayé", "essayée", "essayés", "utilisé", "utilisée", "utilisés",
      "éprouvé", "mis à l'épreuve", "avons testé", "lu", "porté", "joué"}},
    // Spanish
    {{"hemos", "he", "lo hemos", "la hemos", "los hemos", "lo he", "la he", "nosotros", "yo", "nuestro equipo"},
     {"probado", "probada", "testado", "testeado", "usado", "utilizado", "puesto a prueba", "probé", "usé", "utilicé",
      "leído", "jugado", "llevado", "comprobado"}},
    // Italian
    {{"abbiamo", "ho", "l'abbiamo", "l'ho", "li abbiamo", "noi", "io", "il nostro team"},
     {"provato", "provata", "testato", "testata", "usato", "usata", "utilizzato", "utilizzata", "messo alla prova",
      "letto", "giocato", "indossato"}},
    // Dutch
    {{"we hebben", "wij hebben", "hebben we", "hebben wij", "ik heb", "heb ik", "we", "wij", "ik"},
     {"getest", "geprobeerd", "uitgeprobeerd", "gebruikt", "testten", "testte", "gelezen", "gespeeld", "gedragen"}},
};

// Words that say it alone, in every store's language; the Japanese, Turkish and Arabic ones are verb forms of
// the first person.
constexpr std::string_view TestingPhrases[] = {
    // English
    "in our tests",
    "in our test",
    "in our testing",
    "during our tests",
    "during our testing",
    "our tests showed",
    "our testing",
    "in our lab",
    "our lab",
    "hands-on",
    "hands on",
    "in my experience",
    "in our experience",
    "from my experience",
    "from our experience",
    "after a month of",
    "after a week of",
    "after weeks of",
    "after months of",
    "after two weeks of",
    "after a few weeks of",
    "of daily use",
    "our review unit",
    "our test unit",
    "our sample",
    "when we tested",
    "we put it",
    "i put it",
    // German
    "in unserem test",
    "in unseren tests",
    "unser test",
    "unsere tests",
    "unserem test",
    "im praxistest",
    "im selbsttest",
    "nach einem monat",
    "nach wochen",
    "täglicher nutzung",
    "täglichem gebrauch",
    "meiner erfahrung",
    "unserer erfahrung",
    "selbst getestet",
    "selbst ausprobiert",
    // French
    "nos tests",
    "notre test",
    "lors de nos essais",
    "nos essais",
    "après un mois d'utilisation",
    "après une semaine d'utilisation",
    "selon notre expérience",
    "d'après notre expérience",
    "à l'usage, nous",
    // Spanish
    "en nuestras pruebas",
    "nuestras pruebas",
    "nuestra prueba",
    "en nuestro laboratorio",
    "tras un mes de uso",
    "después de un mes de uso",
    "de uso diario",
    "en mi experiencia",
    "en nuestra experiencia",
    "lo probamos",
    "probamos",
    "usamos",
    "testeamos",
    "lo usé",
    "la usé",
    "lo probé",
    "la probé",
    "lo utilicé",
    "usé",
    "probé",
    "utilicé",
    // Italian
    "nei nostri test",
    "i nostri test",
    "nel nostro test",
    "dopo un mese di utilizzo",
    "dopo un mese di uso",
    "nella nostra esperienza",
    "nella mia esperienza",
    "abbiamo provato",
    "ho provato",
    // Dutch
    "in onze test",
    "in onze tests",
    "onze test",
    "we testten",
    "ik testte",
    "na een maand gebruik",
    "na weken gebruik",
    "in mijn ervaring",
    "uit eigen ervaring",
    // Japanese
    "試してみた",
    "試してみました",
    "試しました",
    "試した",
    "使ってみた",
    "使ってみました",
    "使ってみると",
    "テストしました",
    "テストした",
    "テストしてみ",
    "検証しました",
    "検証した",
    "実際に使って",
    "実際に使用",
    "使用してみ",
    "試用",
    "レビューしました",
    "私たちのテスト",
    "当社のテスト",
    "週間使",
    "ヶ月使",
    "か月使",
    // Turkish
    "test ettik",
    "test ettim",
    "denedik",
    "denedim",
    "kullandık",
    "kullandım",
    "testlerimizde",
    "testimizde",
    "test ederken",
    "kullandıktan sonra",
    "deneyimlerimize göre",
    "deneyimime göre",
    // Arabic
    "اختبرنا",
    "جربنا",
    "جربته",
    "جرّبنا",
    "جربت",
    "اختبرت",
    "استخدمنا",
    "استخدمته",
    "في اختباراتنا",
    "خلال اختبارنا",
    "في تجربتنا",
};

// Words for what others wrote of a product (its reviews, its details, its specs: "specifica" is the stem of the
// English, Spanish and Italian words for them), in the stores' languages: reading or using those is no use of
// the product.
bool about_sources(std::string_view t)
{
    for (const std::string_view stem :
         {"review",    "bewertung",   "rezension", "avis",     "reseña",  "opiniones",   "recension",
          "recensie",  "beoordeling", "yorum",     "レビュー", "口コミ",  "rating",      "detail",
          "specifica", "specs",       "facts",     "data",     "listing", "description", "feedback",
          "angaben",   "datenblatt",  "fiche",     "ficha",    "scheda",  "gegevens"}) {
        // A plain search within words, so that a stem also finds plurals and compounds: "review"
        // is in "reviews", "bewertung" in "produktbewertungen". The text must be lowered already.
        if (t.find(stem) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Half-open byte range from the subject to the end of the deed, or over the whole phrase.
struct Span
{
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Lower-case text with typographic apostrophes as plain ones (three bytes each, so two bytes of filler keep
// every position as it was).
std::string testing_text(std::string_view low)
{
    std::string out(low);
    for (std::size_t at = out.find("\xE2\x80\x99"); at != std::string::npos; at = out.find("\xE2\x80\x99", at)) {
        // Three bytes are replaced by three, so spans found in this copy can be used to cut words
        // from the original. phrase_at and phrase_end must both step over the filler, or "j’ai"
        // would not match "j'ai".
        out.replace(at, 3, "'\x01\x01");
    }
    return out;
}

bool phrase_at(std::string_view t, std::size_t at, std::string_view phrase)
{
    // "j'ai" is written "j’ai" too: the filler bytes after the apostrophe are skipped.
    std::size_t i = at;
    for (std::size_t k = 0; k < phrase.size(); ++k) {
        if (i >= t.size() || t[i] != phrase[k]) {
            return false;
        }
        ++i;
        if (phrase[k] == '\'') {
            while (i < t.size() && t[i] == '\x01') {
                ++i;
            }
        }
    }
    const bool letter_first = is_letter(code_point_at(phrase, 0));
    const bool letter_last = is_letter(code_point_before(phrase, phrase.size()));
    // Neither a letter nor a plain apostrophe may touch the front, so "on a" is not taken out of
    // "qu'on a". Japanese phrases are exempt, as is_letter does not count their characters, and
    // match in the middle of a run.
    if (letter_first && at > 0 && (is_letter(code_point_before(t, at)) || t[at - 1] == '\'')) {
        return false;
    }
    if (letter_last && i < t.size() && is_letter(code_point_at(t, i))) {
        return false;
    }
    return true;
}

std::size_t phrase_end(std::string_view t, std::size_t at, std::string_view phrase)
{
    // Call this only after phrase_at has matched, since it measures without comparing. A
    // typographic "j’ai" ends six bytes after its start, although the phrase has four.
    std::size_t i = at;
    for (std::size_t k = 0; k < phrase.size(); ++k) {
        ++i;
        if (phrase[k] == '\'') {
            while (i < t.size() && t[i] == '\x01') {
                ++i;
            }
        }
    }
    return i;
}

std::vector<Span> testing_claims(std::string_view low_text)
{
    // At each position a first person with a deed is tried first and the fixed phrases after it,
    // so one place in the text gives one span.
    const std::string t = testing_text(low_text);
    std::vector<Span> found;
    const auto covered = [&](std::size_t at) {
        return std::any_of(found.begin(), found.end(), [at](const Span& s) { return at >= s.begin && at < s.end; });
    };
    // The bytes that any subject or phrase begins with: every other position is passed over at once.
    static const std::array<bool, 256> first_bytes = [] {
        std::array<bool, 256> bytes{};
        for (const FirstPerson& person : FirstPersons) {
            for (const std::string_view subject : person.subjects) {
                bytes[static_cast<unsigned char>(subject.front())] = true;
            }
        }
        for (const std::string_view phrase : TestingPhrases) {
            bytes[static_cast<unsigned char>(phrase.front())] = true;
        }
        return bytes;
    }();
    for (std::size_t at = 0; at < t.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(t[at]);
        // An ASCII letter before an ASCII letter means the middle of a word, where nothing can
        // begin. Bytes above 0x7F are let through, because words in other scripts need no gap
        // before them.
        if (!first_bytes[byte] || (byte < 0x80 && at > 0 && is_ascii_letter(static_cast<unsigned char>(t[at - 1]))) ||
            covered(at)) {
            continue;
        }
        // A first person and a deed, at most eight words apart within one sentence.
        bool matched = false;
        for (const FirstPerson& person : FirstPersons) {
            for (const std::string_view subject : person.subjects) {
                if (subject.front() != t[at] || !phrase_at(t, at, subject)) {
                    continue;
                }
                std::size_t i = phrase_end(t, at, subject);
                // Counts the blanks passed since the subject, its own following blank included, so
                // "we have tested" reaches the deed at 2. Two blanks in a row count twice. The
                // search gives up at the ninth or at the end of the sentence.
                int words = 0;
                while (i < t.size() && words <= 8 && !sentence_end(t[i])) {
                    if (t[i] == ' ') {
                        ++words;
                        ++i;
                        continue;
                    }
                    bool deed_here = false;
                    // A deed is looked for only right after a blank, at the start of a word, which
                    // spares comparing the list at every byte.
                    if (i > 0 && t[i - 1] == ' ') {
                        for (const std::string_view deed : person.deeds) {
                            if (deed.front() == t[i] && phrase_at(t, i, deed)) {
                                const std::size_t end = phrase_end(t, i, deed);
                                // "we used to think" is no use of the product.
                                if (deed == "used" && starts_with_at(t, end, " to ")) {
                                    continue;
                                }
                                // "we read hundreds of reviews", "wir haben Bewertungen gelesen": what others
                                // wrote was read, the product was not used.
                                std::size_t stop = end;
                                // Looks up to 40 bytes beyond the deed, within the sentence, to
                                // catch an object that follows the verb. The stretch tested begins
                                // at the subject, so a source word before the deed bars it too:
                                // "we compared reviews and tested it" is no claim.
                                while (stop < t.size() && stop < end + 40 && !sentence_end(t[stop])) {
                                    ++stop;
                                }
                                if (about_sources(t.substr(at, stop - at))) {
                                    continue;
                                }
                                found.push_back({at, end});
                                deed_here = true;
                                break;
                            }
                        }
                    }
                    if (deed_here) {
                        matched = true;
                        break;
                    }
                    ++i;
                }
                if (matched) {
                    break;
                }
            }
            if (matched) {
                break;
            }
        }
        if (matched) {
            // The loop adds one, so the scan resumes exactly at the end of the span and spans do
            // not overlap.
            at = found.back().end - 1;
            continue;
        }
        // The first phrase in table order that fits is taken. With letters, the whole-word test
        // keeps "in our test" from matching the beginning of "in our tests".
        for (const std::string_view phrase : TestingPhrases) {
            if (phrase.front() == t[at] && phrase_at(t, at, phrase)) {
                found.push_back({at, phrase_end(t, at, phrase)});
                at = found.back().end - 1;
                break;
            }
        }
    }
    return found;
}

// "\n" in a stored reply is a line break (a-output.txt keeps replies on one line); positions stay as they were.
std::string readable(std::string_view text)
{
    std::string out(text);
    for (std::size_t at = out.find("\\n"); at != std::string::npos; at = out.find("\\n", at + 2)) {
        // Two characters, backslash and n, become a line feed and a blank, again two. The line
        // feed then ends sentences for the scanners, and positions still fit the stored text.
        out[at] = '\n';
        out[at + 1] = ' ';
    }
    return out;
}

} // namespace

std::string_view claim_kind_word(ClaimKind kind)
{
    // There is no default label, so a compiler can point out a kind that is not handled. The
    // return after the switch covers values outside the enumeration.
    switch (kind) {
    case ClaimKind::Figure:
        return "figure";
    case ClaimKind::Standard:
        return "standard";
    case ClaimKind::Price:
        return "price";
    case ClaimKind::Testing:
        return "testing";
    }
    return "figure";
}

FactsIndex::FactsIndex(const std::vector<const ProductFacts*>& products)
{
    for (const ProductFacts* product : products) {
        // Null entries and products without facts are passed over. All others go into one common
        // index, so a statement is borne out by the facts of any product in the list.
        if (!product || product->empty()) {
            continue;
        }
        m_empty = false;
        // Views into the products' own strings, used only inside this constructor; what is kept in
        // the members is copied or converted first.
        std::vector<std::string_view> texts{product->title, product->brand, product->description};
        for (const auto& bullet : product->bullets) {
            texts.push_back(bullet);
        }
        for (const auto& row : product->details) {
            texts.push_back(row);
        }
        for (const std::string_view text : texts) {
            const std::string low = lower_text(text);
            const auto standards = standards_of(text);
            std::vector<std::pair<std::size_t, std::size_t>> taken;
            for (const auto& standard : standards) {
                m_standards.push_back(standard.name);
                // Names that begin with a digit are the ones whose span could be read as a
                // measure. The digits of other standards remain readable for the facts, which only
                // adds things a text may be borne out by.
                if (standard.name.size() >= 2 && is_digit(standard.name[0])) {
                    taken.push_back({standard.begin, standard.end}); // "9H" is no nine hours
                }
            }
            // Lenient, so that numbers in terse fact rows are found even without a counted word.
            // Prices bring no quantities and leave nothing in the index.
            for (auto& figure : figures_of(text, low, true, taken)) {
                for (auto& quantity : figure.quantities) {
                    m_quantities.push_back(std::move(quantity));
                }
            }
            m_folded += low;
            // The line feed keeps the end of one text and the start of the next from forming a
            // phrase that neither contains. The squashed copy gets one for the same reason.
            m_folded += '\n';
            m_squashed += squashed(text);
            m_squashed += '\n';
        }
    }
}

bool FactsIndex::holds(const Quantity& quantity, double extra_share) const
{
    // One fact of the same dimension with one matching reading is enough. The rest of its row is
    // not considered, so 500 g is borne out whether it was the weight of the product or of its
    // box.
    for (const Quantity& fact : m_quantities) {
        if (fact.dimension != quantity.dimension) {
            continue;
        }
        for (const auto& [value, step] : quantity.readings) {
            // Both tolerances add up. "About 15 kg" against 16 kg differs by 1000 g and is allowed
            // 500 + 750 + 500 = 1750 g, so it holds. Plain "15 kg" is allowed 500 + 500 = 1000 g,
            // which the difference only reaches, so it fails.
            const double widened = step + extra_share * std::fabs(value);
            for (const auto& [fact_value, fact_step] : fact.readings) {
                // Strictly within: 3 and 4 (each give or take a half) only touch, and are two numbers.
                if (std::fabs(value - fact_value) < (widened + fact_step) * (1 - 1e-9)) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool FactsIndex::names(const std::string& standard) const
{
    // Works because both sides got their names from standards_of, which writes each spelling the
    // same way.
    if (std::find(m_standards.begin(), m_standards.end(), standard) != m_standards.end()) {
        return true;
    }
    // MIL-STD-810 is borne out by MIL-STD-810H; IPX7 only by IPX7.
    if (standard.starts_with("MILSTD")) {
        return std::any_of(m_standards.begin(), m_standards.end(),
                           [&](const std::string& s) { return s.starts_with(standard); });
    }
    // Facts that say just "Type C" produce no standard of this name, so the squashed text is
    // searched for "TYPEC" as well.
    if (standard == "USBC") {
        return m_squashed.find("USBTYPEC") != std::string::npos || m_squashed.find("TYPEC") != std::string::npos;
    }
    return false;
}

bool FactsIndex::quotes(std::string_view words) const
{
    const std::string low = lower_text(words);
    // A single character would be found in almost any text and would prove nothing.
    if (low.size() < 2) {
        return false;
    }
    // As a whole: "250 ml" is not quoted by "1250 ml".
    for (std::size_t at = m_folded.find(low); at != std::string::npos; at = m_folded.find(low, at + 1)) {
        const char32_t before = code_point_before(m_folded, at);
        const std::size_t end = at + low.size();
        const char32_t after = end < m_folded.size() ? code_point_at(m_folded, end) : 0;
        // Zero stands for the start or end of the stored text and passes. If this place fails,
        // later ones are still tried, one byte further on each time.
        if (!is_digit(before) && !is_letter(before) && !is_digit(after) && !is_letter(after)) {
            return true;
        }
    }
    return false;
}

std::vector<Claim> find_claims(std::string_view original, const FactsIndex& facts, int products_on_page)
{
    // The scanners read the copy with real line breaks, while words_of cuts from the original.
    // That works only as long as readable and lower_text keep every position.
    const std::string text = readable(original);
    const std::string low = lower_text(text);
    std::vector<Claim> claims;
    const auto words_of = [&](std::size_t begin, std::size_t end) {
        return std::string(original.substr(begin, end - begin));
    };

    // Talk of testing is reported without asking the facts, which say nothing on who tried the
    // product. It is also reported when there are no facts at all.
    for (const Span& span : testing_claims(low)) {
        claims.push_back({ClaimKind::Testing, words_of(span.begin, span.end), span.begin});
    }

    std::vector<std::pair<std::size_t, std::size_t>> taken;
    for (const Standard& standard : standards_of(text)) {
        // Every standard is marked as taken, borne out or not, so its digits are not checked a
        // second time as a figure.
        taken.push_back({standard.begin, standard.end});
        if (!facts.empty() && !facts.names(standard.name)) {
            claims.push_back({ClaimKind::Standard, words_of(standard.begin, standard.end), standard.begin});
        }
    }

    for (const Figure& figure : figures_of(text, low, false, taken)) {
        const std::string words = words_of(figure.begin, figure.end);
        // A price is a claim in itself and is not compared, so it is reported even where the facts
        // are empty. Measures and counts are dropped in that case, as there is nothing to hold
        // them against.
        if (figure.price) {
            claims.push_back({ClaimKind::Price, words, figure.begin});
            continue;
        }
        if (facts.empty() || figure.skip) {
            continue;
        }
        bool borne_out = true;
        for (const auto& quantity : figure.quantities) {
            // Counts only: on a page with 5 products "the 5 best" passes, while "5 kg" is still
            // compared. The number needs a single reading, so an ambiguous one like "1,250" does
            // not qualify.
            if (figure.counted && products_on_page > 0 && quantity.readings.size() == 1 &&
                quantity.readings[0].first == products_on_page) {
                continue; // "the 5 best": the page's own list
            }
            // All quantities must hold, so one wrong side in a list of sizes makes the whole
            // figure a claim.
            if (!facts.holds(quantity, figure.hedged ? 0.05 : 0.0)) {
                borne_out = false;
                break;
            }
        }
        // Words the facts hold as they stand (the product's own title, its model number) are borne out too.
        if (!borne_out && !facts.quotes(words)) {
            claims.push_back({ClaimKind::Figure, words, figure.begin});
        }
    }

    // The claims were gathered in three passes, by kind. Sorting by position restores the order of
    // reading, and those at the same position stay in the order of the passes.
    std::stable_sort(claims.begin(), claims.end(), [](const Claim& a, const Claim& b) { return a.at < b.at; });
    // One line a claim: the same words said twice in one text are one claim.
    std::vector<Claim> unique;
    for (auto& claim : claims) {
        // Compares with Claim's own equality against those already kept, so the earliest of a
        // group of equals survives. The result keeps the sorted order.
        if (std::find(unique.begin(), unique.end(), claim) == unique.end()) {
            unique.push_back(std::move(claim));
        }
    }
    return unique;
}

} // namespace qf
