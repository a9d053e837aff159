// The line routines of "pelorin.ini" over open stdio streams: finding
// sections and keys, copying lines into a rewrite, parsing and writing
// headers and key lines, and the character-class scanner.
//
// Lines are taken in pieces of at most 254 characters, as the file has always
// been read; a longer line is read as several lines.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace ini {
const size_t kLineBuffer = 255;               // one piece plus its terminator
const size_t kMaxPiece = kLineBuffer - 1;     // 254
} // namespace ini

// Character classes and token kinds of the scanner.
namespace tok {
enum : int {
    Other = -1,
    Equals = 50,
    OpenBracket = 53,
    CloseBracket = 54,
    Newline = 56,
    Blank = 57,
    Semicolon = 58,
    Printable = 60,
    Word = 61,
    End = 99,
};
} // namespace tok

// Reads the next piece of a line (through its newline, at most 254 bytes);
// false at the end of the file.
bool ReadLinePiece(FILE* in, std::string& piece);

// From the start of in, copies lines to out (when not null) up to the header
// of section name (no case), which is consumed: 0, or 48 at the end.
int SeekSection(FILE* in, FILE* out, const char* name);
// Reads on to the key line of key (no case), which is consumed with the rest
// of its line when it is longer than one piece: 0 with its value. Comments
// are dropped, other lines copied to out. 49 at the next header (consumed,
// its name in nextSectionOut) or at the end (nextSectionOut untouched).
int SeekKey(FILE* in, FILE* out, const char* key, std::string* valueOut, std::string* nextSectionOut);
// 0 with the next key line's key and value, 96 with the next header's name,
// 49 at the end; comments and other lines are skipped.
int ReadNextKey(FILE* in, std::string& keyOut, std::string& valueOut, std::string& sectionOut);
int CopyRemainingLines(FILE* in, FILE* out);
void WriteSectionHeader(FILE* out, const char* name);
void WriteKeyLine(FILE* out, const char* key, const char* value);

// 1 when line is a section header, with its name (trailing blanks cut).
int ParseSectionHeader(const char* line, std::string* nameOut);
// 1 when the first non-blank character is ";".
int IsCommentLine(const char* line);
// 1 when line is a key line, with its key and value (empty when none).
int ParseKeyLine(const char* line, std::string* keyOut, std::string* valueOut);

// Cuts white space other than newline from the end, in place.
void TrimTrailingBlanks(char* text);
void TrimTrailingBlanks(std::string& text);

// The scanner: the class of the next character (which goes to charOut).
int ScanCharClass(FILE* in, int* charOut);
// Collects one token of at most 254 characters into out (bounded by size).
int ScanToken(FILE* in, char* out, size_t size, int keepBlanks);
