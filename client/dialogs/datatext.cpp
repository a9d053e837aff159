/*
 * Builds both allowed-character sets from one shared run of letters and digits, and adds to the
 * filter's check a refusal of any text that starts with a dash.
 */
#include "client/dialogs/datatext.h"

#define LETTERS_AND_DIGITS "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
const char XVTDataTextControl::kAddressChars[] = LETTERS_AND_DIGITS "._+@%-_";
const char XVTDataTextControl::kPathChars[] = LETTERS_AND_DIGITS "/._+,:@-";
#undef LETTERS_AND_DIGITS

bool XVTDataTextControl::Validate(const char* text, int mode) {
    if (text && text[0] == '-') return false;
    return XVTFilteredControl::Validate(text, mode);
}
