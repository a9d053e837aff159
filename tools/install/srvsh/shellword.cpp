/*
 * Turns a path into one /bin/sh word. ShellWord leaves plain text as it is and single-quotes
 * anything else. BackquotedShellWord then adds a backslash before each backslash and backquote in
 * ShellWord's output.
 */
#include "tools/install/srvsh/shellword.h"

#include <cstring>

bool IsPlainShellWord(const std::string& text) {
    if (text.empty()) return false;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  (c != 0 && strchr("/._+,:@-", c) != nullptr);
        if (!ok) return false;
    }
    return true;
}

std::string ShellWord(const std::string& path) {
    // For example, "-x y" becomes "./-x y". The space makes it not plain, so it is returned as
    // './-x y' in quotes.
    std::string text = !path.empty() && path[0] == '-' ? "./" + path : path;
    if (IsPlainShellWord(text)) return text;
    std::string word = "'";
    for (char c : text) {
        // Each quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
        // 'it'\''s'.
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    word += "'";
    return word;
}

std::string BackquotedShellWord(const std::string& path) {
    std::string word;
    for (char c : ShellWord(path)) {
        if (c == '\\' || c == '`') word += '\\';
        word += c;
    }
    return word;
}
