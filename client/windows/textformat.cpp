#include "client/windows/textformat.h"

#include <cstdio>
#include <cstdlib>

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
    for (size_t i = 0; i < 4 && i < size; ++i)
        if (text[i] == '\0')
            return;
    text[size > 4 ? 4 : size - 1] = '\0';
}

void SecondsToMinutes(char* text, size_t size) {
    if (!text || size == 0)
        return;
    double minutes = atof(text) / 60.0;
    snprintf(text, size, "%2.0f", minutes);
}
