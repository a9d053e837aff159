// Text helpers of the dialogs: bounded copies into callers' buffers, titles
// read from kit controls, comma lists, and texts wiped when replaced (an
// edit field may hold a password).
#pragma once

#include "kit/kit.h"

#include <cstddef>
#include <string>
#include <vector>

namespace dlgtext {

// Room of a control's title read (127 characters and the NUL).
constexpr int kTitleRoom = 128;
// Room of the value buffers of the dialogs.
constexpr size_t kValueRoom = 256;

// Copies text (null: "") into out, cut to fit and terminated. 0, or 4 for a
// missing buffer.
int Copy(char* out, size_t size, const char* text);
// The title of a kit window, at most room - 1 characters.
std::string Title(WINDOW win, int room = kTitleRoom);
// Names between commas, empty ones skipped.
std::vector<std::string> Split(const char* list);
// Overwrites the old text before it goes, then takes the new one (null: "").
void Replace(std::string& text, const char* value);
void Wipe(std::string& text);
// Case-insensitive equality of at most n characters.
bool SameText(const char* a, const char* b, size_t n = static_cast<size_t>(-1));
// True when the text holds nothing the GCIP encoder refuses and no control
// character at all (one-line fields have no use for newlines).
bool IsFieldText(const char* text);

} // namespace dlgtext
