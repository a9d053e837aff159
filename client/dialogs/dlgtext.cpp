/*
 * Implements the dialog text helpers on plain C strings and kit calls; buffers that held a
 * control's text are wiped with SecretWipe before they are dropped.
 */
#include "client/dialogs/dlgtext.h"

#include "comm/link/secret.h"
#include "comm/protocols/gcip.h"

#include <cstring>
#include <strings.h>

namespace dlgtext {

int Copy(char* out, size_t size, const char* text) {
    if (!out || size == 0) return rc::NullArgument;
    const char* t = text ? text : "";
    size_t n = std::strlen(t);
    // Room is kept for the terminator: with size 4 and "hello", only "hel" is copied.
    if (n >= size) n = size - 1;
    std::memcpy(out, t, n);
    out[n] = '\0';
    return rc::Ok;
}

std::string Title(WINDOW win, int room) {
    // A room below 2 is raised to 2, leaving space for at least one character and the NUL.
    if (room < 2) room = 2;
    std::vector<char> buf(static_cast<size_t>(room), '\0');
    std::string text;
    if (xvt_vobj_get_title(win, buf.data(), room)) text.assign(buf.data());
    // The raw read may hold a password, so the local buffer is wiped once its text is copied out.
    SecretWipe(buf.data(), buf.size());
    return text;
}

std::vector<std::string> Split(const char* list) {
    std::vector<std::string> names;
    if (!list) return names;
    const char* p = list;
    while (*p) {
        const char* comma = std::strchr(p, ',');
        size_t n = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        // Doubled or edge commas give empty names that are dropped: "a,,b," yields a and b.
        if (n > 0) names.emplace_back(p, n);
        if (!comma) break;
        p = comma + 1;
    }
    return names;
}

void Wipe(std::string& text) { SecretWipe(text); }

void Replace(std::string& text, const char* value) {
    SecretWipe(text);
    if (value) text.assign(value);
}

bool SameText(const char* a, const char* b, size_t n) {
    if (!a || !b) return false;
    return strncasecmp(a, b, n) == 0;
}

bool IsFieldText(const char* text) {
    if (!text) return true;
    if (!GcipProtocol::IsSafeText(text)) return false;
    return std::strchr(text, '\n') == nullptr;
}

} // namespace dlgtext
