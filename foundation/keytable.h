// The built-in table of every local configuration code: the section and key
// of "pelorin.ini" that hold it and the default used when the file lacks it.
#pragma once

struct KeyTableRow {
    int code;
    const char* section;
    const char* key;
    const char* defaultValue; // null: no default
};

// The rows in their fixed order, closed by an end row with code -1 (which is
// no row and is never found).
extern const KeyTableRow kKeyTable[];
int KeyTableRowCount();

// The first row with that code, or null.
const KeyTableRow* FindKeyRowByCode(int code);
// The first row whose section and key match without regard to case, or null.
const KeyTableRow* FindKeyRowByKey(const char* section, const char* key);
