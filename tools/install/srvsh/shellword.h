// How a path the user typed is written into the stop script so that /bin/sh
// reads it back as exactly that path, one word, and nothing else.
#pragma once

#include <string>

// True when the text is not empty and every character is one of
// [A-Za-z0-9/._+,:@-]: the shell takes it as one plain word as it stands.
bool IsPlainShellWord(const std::string& text);

// The path as one shell word: as it stands when it is plain, else in single
// quotes (a quote inside written as '\''). A path that begins with "-" gets
// "./" before it, so a command never takes it for an option.
std::string ShellWord(const std::string& path);

// ShellWord for a place inside `...`: the shell strips one level of
// backslashes from "\\", "\`" and "\$" there and ends the substitution at the
// first bare backquote, so every backslash and backquote of the word is
// written with a backslash before it. A plain path is unchanged.
std::string BackquotedShellWord(const std::string& path);
