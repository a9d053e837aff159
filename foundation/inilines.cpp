/*
 * Line-level reading and writing of the INI text over stdio streams. Every parser sees one piece
 * of at most 254 characters from ReadLinePiece. SeekSection rewinds and walks to a header, and
 * SeekKey or ReadNextKey then carry on from that same stream position, so on one stream they must
 * be called in that order. When an out stream is given, the lines passed over are copied to it,
 * which is how a rewrite keeps the untouched rest of the file. ScanCharClass and ScanToken form a
 * separate character scanner that shares only the piece bound.
 */
#include "foundation/inilines.h"

#include "foundation/cdefine.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {
bool isSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }
const char* skipSpace(const char* p) {
    while (*p && isSpace(*p)) ++p;
    return p;
}
void writePiece(FILE* out, const std::string& piece) {
    if (out && !piece.empty()) fwrite(piece.data(), 1, piece.size(), out);
}
bool endsLine(const std::string& piece) { return !piece.empty() && piece.back() == '\n'; }
} // namespace

bool ReadLinePiece(FILE* in, std::string& piece) {
    piece.clear();
    int c;
    // The bound is checked before each read, so the byte after a full piece stays unread: a
    // 300-character line with its newline comes back as a piece of 254 and then one of 47.
    while (piece.size() < ini::kMaxPiece && (c = getc(in)) != EOF) {
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

int ParseSectionHeader(const char* line, std::string* nameOut) {
    if (!line || line[0] != '[') return 0;
    const char* p = skipSpace(line + 1);
    // The name stops at the first ']', ',', ';', '=' or newline, and no closing bracket is
    // required; "[]" or "[ =x]" leaves nothing before that and is no header.
    size_t n = strcspn(p, "],;\n=");
    if (n == 0) return 0;
    if (nameOut) {
        nameOut->assign(p, n);
        // WriteSectionHeader writes "[ core ]", which gives "core " here; the trim returns "core".
        TrimTrailingBlanks(*nameOut);
    }
    return 1;
}

int IsCommentLine(const char* line) {
    if (!line) return 0;
    const char* p = line;
    while (*p && *p != '\n' && isSpace(*p)) ++p;
    return *p == ';' ? 1 : 0;
}

int ParseKeyLine(const char* line, std::string* keyOut, std::string* valueOut) {
    if (!line) return 0;
    const char* p = skipSpace(line);
    // The key ends at a blank, '=' or newline: "k v=1" gives key "k", and since the next non-blank
    // is not '=', an empty value.
    size_t n = strcspn(p, " \t=\n");
    if (n == 0) return 0;
    if (keyOut) keyOut->assign(p, n);
    p = skipSpace(p + n);
    if (valueOut) valueOut->clear();
    if (*p != '=') return 1;
    p = skipSpace(p + 1);
    // Leading blanks of the value are skipped and trailing ones kept, up to the newline or the end
    // of the piece.
    if (valueOut) valueOut->assign(p, strcspn(p, "\n"));
    return 1;
}

int SeekSection(FILE* in, FILE* out, const char* name) {
    fflush(in);
    rewind(in);
    std::string piece, header;
    while (ReadLinePiece(in, piece)) {
        // Names compare without case, and a null name never matches, so the whole file is copied
        // and SectionMissing returned; the matched header is not copied, so a rewrite must write
        // its own.
        if (ParseSectionHeader(piece.c_str(), &header) && name && strcasecmp(header.c_str(), name) == 0)
            return rc::Ok;
        writePiece(out, piece);
    }
    return rc::SectionMissing;
}

int SeekKey(FILE* in, FILE* out, const char* key, std::string* valueOut, std::string* nextSectionOut) {
    std::string piece, name, value;
    while (ReadLinePiece(in, piece)) {
        const char* line = piece.c_str();
        if (IsCommentLine(line)) continue;
        // The header is consumed and not copied, so a caller that keeps the next section writes
        // its header again from nextSectionOut.
        if (ParseSectionHeader(line, &name)) {
            if (nextSectionOut) *nextSectionOut = name;
            return rc::KeyMissing;
        }
        if (ParseKeyLine(line, &name, &value) && key && strcasecmp(name.c_str(), key) == 0) {
            if (valueOut) *valueOut = value;
            // A line longer than one piece goes whole, so a rewrite leaves no
            // stray tail of it behind.
            while (!endsLine(piece) && ReadLinePiece(in, piece)) {
            }
            return rc::Ok;
        }
        // Other key lines, and pieces that parse as nothing (such as the tail of a long line), are
        // copied unchanged.
        writePiece(out, piece);
    }
    return rc::KeyMissing;
}

int ReadNextKey(FILE* in, std::string& keyOut, std::string& valueOut, std::string& sectionOut) {
    std::string piece;
    while (ReadLinePiece(in, piece)) {
        const char* line = piece.c_str();
        if (IsCommentLine(line)) continue;
        // The header test comes first, so "[x]=1" is a header, not a key "[x]".
        if (ParseSectionHeader(line, &sectionOut)) return rc::NextSection;
        if (ParseKeyLine(line, &keyOut, &valueOut)) return rc::Ok;
    }
    return rc::KeyMissing;
}

int CopyRemainingLines(FILE* in, FILE* out) {
    std::string piece;
    while (ReadLinePiece(in, piece)) writePiece(out, piece);
    return rc::Ok;
}

void WriteSectionHeader(FILE* out, const char* name) {
    // The blanks around the name are cut again by ParseSectionHeader, so the name reads back as
    // written.
    if (out) fprintf(out, "[ %s ]\n", name ? name : "");
}

void WriteKeyLine(FILE* out, const char* key, const char* value) {
    // ParseKeyLine skips the leading blank and the blanks around '=', so key and value read back
    // as written.
    if (out) fprintf(out, " %s = %s\n", key ? key : "", value ? value : "");
}

void TrimTrailingBlanks(char* text) {
    if (!text) return;
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] != '\n' && isSpace(text[n - 1])) --n;
    text[n] = '\0';
}

void TrimTrailingBlanks(std::string& text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] != '\n' && isSpace(text[n - 1])) --n;
    text.resize(n);
}

int ScanCharClass(FILE* in, int* charOut) {
    int c = getc(in);
    if (charOut) *charOut = c;
    // A byte read as 0xFF ends the scan the same as end of file.
    if (c == EOF || c == 0xFF) return tok::End;
    if (c == '\n') return tok::Newline;
    if (isspace(c)) return tok::Blank;
    switch (c) {
    case ';': return tok::Semicolon;
    case '=': return tok::Equals;
    case '[': return tok::OpenBracket;
    case ']': return tok::CloseBracket;
    default: break;
    }
    // Any other byte the C library does not call printable is Other.
    return isprint(c) ? tok::Printable : tok::Other;
}

int ScanToken(FILE* in, char* out, size_t size, int keepBlanks) {
    if (!out || size == 0) return tok::Other;
    // cap keeps one place for the terminator and never exceeds one piece: size 10 gives 9, size
    // 1000 gives 254.
    size_t cap = size - 1 < ini::kMaxPiece ? size - 1 : ini::kMaxPiece;
    size_t len = 0;
    int result;
    int c = 0;
    for (;;) {
        int cls = ScanCharClass(in, &c);
        if (cls == tok::Blank) {
            if (len == 0) continue;
            // With keepBlanks 1 inner blanks are kept until the cap; otherwise a blank ends the
            // word and is pushed back.
            if (keepBlanks == 1 && len < cap) {
                out[len++] = static_cast<char>(c);
                continue;
            }
            ungetc(c, in);
            result = tok::Word;
            break;
        }
        if (cls == tok::Printable) {
            // A word that fills the cap ends there with the character pushed back, so the rest
            // comes as the next token.
            if (len == cap) {
                ungetc(c, in);
                result = tok::Word;
                break;
            }
            out[len++] = static_cast<char>(c);
            continue;
        }
        if (cls == tok::Other) {
            result = tok::Other;
            break;
        }
        if (cls == tok::Semicolon && len == 0) {
            // A comment: the rest of the line, within the bound, ended by a
            // newline.
            size_t room = cap > 0 ? cap - 1 : 0; // one place kept for the newline
            if (len < room) out[len++] = ';';
            int k;
            while ((k = ScanCharClass(in, &c)) != tok::Newline && k != tok::End && k != tok::Other)
                if (len < room) out[len++] = static_cast<char>(c);
            if (len < cap) out[len++] = '\n';
            result = tok::Semicolon;
            break;
        }
        // "=", "[", "]", ";", newline and the end close a started word and
        // are read again next time; met first, they are the token.
        if (len > 0) {
            // End of file is not pushed back, so the next call meets the end again by reading.
            if (c != EOF) ungetc(c, in);
            result = tok::Word;
        } else {
            // Alone, the character's class is the token: Equals, OpenBracket, CloseBracket,
            // Newline or End.
            result = cls;
        }
        break;
    }
    out[len] = '\0';
    // Cuts blanks kept by keepBlanks at the end: "a b  =" gives "a b".
    TrimTrailingBlanks(out);
    return result;
}
