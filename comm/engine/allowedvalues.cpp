/*
 * Rewrites a UPS reply that lists the values each setting accepts. It scans groups that follow one
 * or more '#' marks; each group is a four-character header (command letter, class character, count
 * digit, width digit) followed by count values of width characters each. A group whose letter maps
 * to an item code becomes "#code,class,v1,v2,..." in the output, and a closing '#' ends the
 * output. The message's reply is replaced only when the whole input parses.
 */
#include "comm/engine/allowedvalues.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
struct Setting {
    char letter;
    int code;
};

const Setting kSettings[] = {
    {0x16, EepromItem121}, {0x0C, EepromItem122}, {'E', 35}, {'u', 25}, {'l', 26}, {'e', 27}, {'o', 28},
    {'s', 29},             {'q', 30},             {'k', 31}, {'p', 32}, {'r', 33}, {'w', 34},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A character that may stand in the list text: printable, and neither the
// group mark "#" nor the value separator ",".
bool IsListChar(char c) { return c >= 0x20 && c < 0x7F && c != '#' && c != ','; }
} // namespace

// Scans the table in order, so the first entry with a matching letter wins. No entry has code 0,
// so 0 can only mean the letter is unknown.
int EepromAllowedValuesPollParam::SettingCode(char letter) {
    for (const Setting& s : kSettings)
        if (s.letter == letter) return s.code;
    return 0;
}

int EepromAllowedValuesPollParam::Parse(Message* m, List*) {
    if (!m) return rc::NullArgument;
    const char* reply = m->GetReply();
    if (IsEmpty(reply)) return rc::ReadFailed;
    const std::string in(reply);
    if (in.size() > kMaxText) return rc::BadReply;

    std::string out;
    size_t pos = 0;
    for (;;) {
        while (pos < in.size() && in[pos] == '#') ++pos;
        if (pos == in.size()) break;
        // Header: command letter, class character, count digit, width digit.
        if (in.size() - pos < 4) return rc::BadReply;
        char letter = in[pos];
        char kind = in[pos + 1];
        char count = in[pos + 2];
        char width = in[pos + 3];
        pos += 4;
        if (!IsListChar(kind) || !IsDigit(count) || !IsDigit(width)) return rc::BadReply;
        size_t n = static_cast<size_t>(count - '0');
        size_t w = static_cast<size_t>(width - '0');
        // Count and width are single digits, so n*w is at most 81 and cannot overflow. A count or
        // width of 0 takes no characters and writes an empty list, such as "#25,A,".
        if (in.size() - pos < n * w) return rc::BadReply;
        std::string values;
        for (size_t i = 0; i < n; ++i) {
            if (i) values += ',';
            for (size_t j = 0; j < w; ++j) {
                char c = in[pos++];
                if (!IsListChar(c)) return rc::BadReply;
                values += c;
            }
        }
        int code = SettingCode(letter);
        // The bytes of an unknown group have already been read and checked, so a bad value inside
        // it still fails the reply.
        if (code == 0) continue; // a setting this system does not know
        char head[32];
        snprintf(head, sizeof head, "#%d,%c,", code, kind);
        out += head;
        out += values;
    }
    out += '#';
    // The output can be longer than the input, because each group gains code digits and two
    // commas, so it is checked again here.
    if (out.size() > kMaxText) return rc::BadReply;
    m->SetReply(out.c_str());
    return rc::Ok;
}
