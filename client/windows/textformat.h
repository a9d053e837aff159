// Formatters that rewrite a value text in place, each within the size of
// its buffer: temperatures to Fahrenheit, numbers cut to four characters,
// seconds to minutes.
#pragma once

#include <cstddef>

// atof(text) * 9 / 5 + 32 in double precision, rounded to single.
float CelsiusToFahrenheit(const char* text);
void FormatFahrenheitOneDecimal(char* text, size_t size);   // "%3.1f"
void FormatFahrenheitTwoDecimals(char* text, size_t size);  // "%3.2f"
// Cuts decimals so that at most four characters remain, or the whole
// part when that alone is longer.
void CutToFourCharacters(char* text, size_t size);
void SecondsToMinutes(char* text, size_t size);             // "%2.0f" of seconds / 60
