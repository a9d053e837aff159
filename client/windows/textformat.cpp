/*
 * Rewrites a numeric text in place, never past its buffer: Celsius to Fahrenheit at one or two
 * decimals, decimals cut to four characters, or seconds to whole minutes. Each writer reads the
 * text with atof before snprintf overwrites the same buffer. A null buffer or a size of zero is
 * left alone.
 */
#include "client/windows/textformat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

float CelsiusToFahrenheit(const char* text) {
    double c = text ? atof(text) : 0.0;
    return static_cast<float>(c * 9.0 / 5.0 + 32.0);
}

void FormatFahrenheitOneDecimal(char* text, size_t size) {
    if (!text || size == 0)
        return;
    double f = CelsiusToFahrenheit(text);
    snprintf(text, size, "%3.1f", f);
}

void FormatFahrenheitTwoDecimals(char* text, size_t size) {
    if (!text || size == 0)
        return;
    double f = CelsiusToFahrenheit(text);
    snprintf(text, size, "%3.2f", f);
}

void CutToFourCharacters(char* text, size_t size) {
    if (!text || size == 0)
        return;
    // Only decimals go: a whole part longer than four characters stays
    // whole ("12345.6" becomes "12345", never "1234").
    size_t whole = text[0] == '-' || text[0] == '+' ? 1 : 0;
    while (whole < size && text[whole] >= '0' && text[whole] <= '9')
        ++whole;
    size_t cut = whole > 4 ? whole : 4;
    size_t length = strnlen(text, size);
    if (length < size && length <= cut)
        return;
    // Example: "12.345" has a whole part of 2, so the cut is at 4 and the text becomes "12.3". A
    // text with no NUL within size ends at size - 1.
    text[cut < size ? cut : size - 1] = '\0';
}

void SecondsToMinutes(char* text, size_t size) {
    if (!text || size == 0)
        return;
    double minutes = atof(text) / 60.0;
    snprintf(text, size, "%2.0f", minutes);
}
