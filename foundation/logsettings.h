// Settings of the three logs as read through the configuration manager (or
// the key table's defaults when there is none).
#pragma once

#include <string>

// The value of a configuration code: 0, 44 (default) or 42.
int ReadLogSetting(int code, std::string& out);
long ReadLogNumber(int code);
// Writes through the configuration manager; 46 when there is none.
int WriteLogSetting(int code, const char* value);
int WriteLogNumber(int code, long value);
// The log's path from its name setting: a name the file sets is used as it
// stands, the default lies in the product directory (PELORN even when empty).
std::string LogPathFromSetting(int nameCode);

// Largest event and data log when sized from the configuration.
const long kLogSizeCap = 750000;
