/*
 * Tests for the line-level INI helpers. They cover classifying a line as a section header, key
 * line or comment, trimming trailing blanks, reading lines in bounded pieces, seeking sections and
 * keys while copying skipped lines, walking keys, writing headers and keys, and the character and
 * token scanner. Each test builds a Streams pair, so the functions under test read from a memory
 * stream over the given text and write into a growing memory buffer that Out() returns as a
 * string. SeekSection and SeekKey are called in that order on one stream: the section seek leaves
 * the stream just past the header, so the key seek reads on from there.
 */
#include "foundation/cdefine.h"
#include "foundation/inilines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An input stream over a text, and an output stream collected into a string.
struct Streams {
    // The input stream reads directly from the member copy input, so the text must live as long as
    // the Streams object; an empty text passes a null buffer instead of a pointer into the string.
    explicit Streams(const std::string& text) : input(text) {
        in = fmemopen(input.empty() ? nullptr : &input[0], input.size(), "r");
        // open_memstream updates buf and len when the stream is flushed or closed, which is why
        // Out() flushes before building its string.
        out = open_memstream(&buf, &len);
    }
    // out is closed before buf is freed because closing a memory stream stores its final buffer in
    // buf; either stream may be null if opening it failed.
    ~Streams() {
        if (in) fclose(in);
        if (out) fclose(out);
        free(buf);
    }
    std::string Out() {
        fflush(out);
        return std::string(buf, len);
    }
    std::string input;
    FILE* in = nullptr;
    FILE* out = nullptr;
    char* buf = nullptr;
    size_t len = 0;
};

// isHeader is the expected return of ParseSectionHeader, and name is compared only when that is 1.
struct HeaderCase {
    const char* line;
    int isHeader;
    const char* name;
};

TEST(IniLines, SectionHeaderForms) {
    // The expected header rules are as follows. The "[" must be the first character of the line,
    // and blanks around the name are dropped. The name ends at "]", ";", "," or the end of the
    // line, and inner blanks stay, as in "Two Words". A name that is empty, all blanks, or starts
    // with "=" or ";" gives no header.
    const HeaderCase cases[] = {
        {"[Ups]\n", 1, "Ups"},
        {"[ups]\n", 1, "ups"},
        {"[   Ups   ]\n", 1, "Ups"},
        {"[\tUps\t]\n", 1, "Ups"},
        {"[Ups ; a remark]\n", 1, "Ups"},
        {"[Ups, more]\n", 1, "Ups"},
        {"[Ups\n", 1, "Ups"},              // no closing bracket: still a header
        {"[Ups]trailing text\n", 1, "Ups"},
        {"[Two Words]\n", 1, "Two Words"},
        {"[]\n", 0, ""},
        {"[ ]\n", 0, ""},
        {"[  \t ]\n", 0, ""},
        {"[\n", 0, ""},
        {"[=x]\n", 0, ""},
        {"[;x]\n", 0, ""},
        {" [Ups]\n", 0, ""},               // a blank before "[" makes a key line
        {"Ups]\n", 0, ""},
        {"", 0, ""},
    };
    for (const HeaderCase& c : cases) {
        std::string name;
        // Streaming the line after each check names the failing case in the test output.
        EXPECT_EQ(ParseSectionHeader(c.line, &name), c.isHeader) << c.line;
        if (c.isHeader) {
            EXPECT_EQ(name, c.name) << c.line;
        }
    }
}

struct KeyCase {
    const char* line;
    int isKey;
    const char* key;
    const char* value;
};

TEST(IniLines, KeyLineForms) {
    // The expected key rules are as follows. Leading blanks are skipped, and the key is the first
    // run of characters that are neither blank nor "=". The value starts at the first non-blank
    // after the first "=" and loses its newline but keeps trailing blanks and any ";". A blank
    // that ends the key before any "=" drops the rest, so " two words = x" gives key "two" with an
    // empty value. Brackets are ordinary characters here, so " [Ups]" is a key.
    const KeyCase cases[] = {
        {"key=value\n", 1, "key", "value"},
        {"   key   =   value\n", 1, "key", "value"},
        {" key = two words  \n", 1, "key", "two words  "},
        {" key = a;b ; c\n", 1, "key", "a;b ; c"},     // ";" after text stays in the value
        {" key =\n", 1, "key", ""},
        {" key = \n", 1, "key", ""},
        {" key\n", 1, "key", ""},
        {" two words = x\n", 1, "two", ""},             // a key holds no blank
        {"key==x\n", 1, "key", "=x"},
        {" [Ups]\n", 1, "[Ups]", ""},
        {"\tkey\t=\tv\n", 1, "key", "v"},
        {"key=v", 1, "key", "v"},                       // the last line without newline
        {"=value\n", 0, "", ""},
        {"  = value\n", 0, "", ""},
        {"\n", 0, "", ""},
        {"   \t \n", 0, "", ""},
        {"", 0, "", ""},
    };
    for (const KeyCase& c : cases) {
        std::string key, value;
        EXPECT_EQ(ParseKeyLine(c.line, &key, &value), c.isKey) << c.line;
        if (c.isKey) {
            EXPECT_EQ(key, c.key) << c.line;
            EXPECT_EQ(value, c.value) << c.line;
        }
    }
}

// Only a ";" as the first non-blank character counts; a ";" after a newline belongs to a later
// line, so "\n;" is not a comment.
TEST(IniLines, CommentLines) {
    EXPECT_EQ(IsCommentLine("; comment\n"), 1);
    EXPECT_EQ(IsCommentLine("   \t; indented\n"), 1);
    EXPECT_EQ(IsCommentLine(";"), 1);
    EXPECT_EQ(IsCommentLine("key = ;value\n"), 0);
    EXPECT_EQ(IsCommentLine("\n"), 0);
    EXPECT_EQ(IsCommentLine("\n;"), 0);
    EXPECT_EQ(IsCommentLine(""), 0);
}

TEST(IniLines, TrimTrailingBlanksKeepsNewlines) {
    // Each case runs through both the char-buffer and the std::string overload. Space, tab and
    // "\r" are trimmed but "\n" is not, so a blank before a newline survives while blanks after it
    // go.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc  ", "abc"}, {"abc\t \r", "abc"}, {"   ", ""}, {"", ""}, {"a b", "a b"}, {"abc \n", "abc \n"},
        {"abc\n  ", "abc\n"},
    };
    for (const auto& c : cases) {
        char buf[32];
        // The literal is copied into a writable buffer because the char* overload trims in place.
        snprintf(buf, sizeof buf, "%s", c.in);
        TrimTrailingBlanks(buf);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
        std::string s = c.in;
        TrimTrailingBlanks(s);
        EXPECT_EQ(s, c.out);
    }
}

// A 300-character line comes back as 254 characters without a newline, then the remaining 46 with
// it. A line of exactly 254 characters also splits, leaving its newline as a piece of its own.
// False comes only once the stream is exhausted.
TEST(IniLines, LongLinesAreReadInPiecesOf254) {
    std::string line(300, 'x');
    Streams s(line + "\n" + std::string(254, 'y') + "\nz\n");
    std::string piece;
    ASSERT_TRUE(ReadLinePiece(s.in, piece));
    EXPECT_EQ(piece, std::string(254, 'x'));
    ASSERT_TRUE(ReadLinePiece(s.in, piece));
    EXPECT_EQ(piece, std::string(46, 'x') + "\n");
    ASSERT_TRUE(ReadLinePiece(s.in, piece));
    EXPECT_EQ(piece, std::string(254, 'y'));
    ASSERT_TRUE(ReadLinePiece(s.in, piece));
    EXPECT_EQ(piece, "\n");
    ASSERT_TRUE(ReadLinePiece(s.in, piece));
    EXPECT_EQ(piece, "z\n");
    EXPECT_FALSE(ReadLinePiece(s.in, piece));
}

// SeekSection matches the name without regard to case ("UPS" finds "[ups]"). It copies every line
// before the matching header, but not the header itself. The SeekKey that follows, with a null
// output, reads on from just past the header. When no section matches, all input is copied,
// including a last line without a newline, and SectionMissing is returned.
TEST(IniLines, SeekSectionCopiesWhatStandsBefore) {
    Streams s("; top\n\nk = v\n[A]\n a = 1\n[ups]\n b = 2\n");
    EXPECT_EQ(SeekSection(s.in, s.out, "UPS"), rc::Ok);
    EXPECT_EQ(s.Out(), "; top\n\nk = v\n[A]\n a = 1\n");
    std::string value;
    EXPECT_EQ(SeekKey(s.in, nullptr, "B", &value, nullptr), rc::Ok);
    EXPECT_EQ(value, "2");

    Streams missing("[A]\n a = 1");
    EXPECT_EQ(SeekSection(missing.in, missing.out, "B"), rc::SectionMissing);
    EXPECT_EQ(missing.Out(), "[A]\n a = 1");
}

// SeekKey copies the lines it passes, but not comment lines or the key line it finds. When it
// meets a header first, it returns KeyMissing and stores the header's trimmed name, without the
// remark, in next. The header line itself is consumed and not copied, so the third seek adds only
// " k = 3" to the output.
TEST(IniLines, SeekKeyDropsCommentsAndStopsAtTheNextHeader) {
    Streams s("[A]\n; c1\n x = 1\n\n; c2\n y = 2\n[  Next ; r ]\n k = 3\n");
    ASSERT_EQ(SeekSection(s.in, nullptr, "a"), rc::Ok);
    std::string value, next = "untouched";
    EXPECT_EQ(SeekKey(s.in, s.out, "Y", &value, &next), rc::Ok);
    EXPECT_EQ(value, "2");
    EXPECT_EQ(next, "untouched");
    EXPECT_EQ(s.Out(), " x = 1\n\n");

    EXPECT_EQ(SeekKey(s.in, s.out, "k", &value, &next), rc::KeyMissing);
    EXPECT_EQ(next, "Next");
    // At the end of the file the next-section text stays as it was.
    next = "untouched";
    EXPECT_EQ(SeekKey(s.in, s.out, "nothing", &value, &next), rc::KeyMissing);
    EXPECT_EQ(next, "untouched");
    EXPECT_EQ(s.Out(), " x = 1\n\n k = 3\n");
}

// The key line spans three 254-character pieces. The value returned is the first piece minus the
// five characters of " k = ". SeekKey must also consume the remaining pieces, or
// CopyRemainingLines would copy the rest of the v's before " z = 1".
TEST(IniLines, SeekKeyConsumesTheWholeOfALongKeyLine) {
    std::string longLine = " k = " + std::string(600, 'v') + "\n";
    Streams s("[A]\n" + longLine + " z = 1\n");
    ASSERT_EQ(SeekSection(s.in, nullptr, "A"), rc::Ok);
    std::string value;
    ASSERT_EQ(SeekKey(s.in, s.out, "k", &value, nullptr), rc::Ok);
    EXPECT_EQ(value, std::string(254 - 5, 'v')); // the first piece's value
    CopyRemainingLines(s.in, s.out);
    EXPECT_EQ(s.Out(), " z = 1\n");
}

// ReadNextKey skips comments, blank lines and lines without a key such as "=junk". It returns
// NextSection with the name for each header, Ok with key and value for each key line, and
// KeyMissing at the end of input.
TEST(IniLines, ReadNextKeyWalksKeysAndHeaders) {
    Streams s("; c\n[A]\n x = 1\n\n=junk\n y\n[B]\n");
    std::string key, value, section;
    EXPECT_EQ(ReadNextKey(s.in, key, value, section), rc::NextSection);
    EXPECT_EQ(section, "A");
    EXPECT_EQ(ReadNextKey(s.in, key, value, section), rc::Ok);
    EXPECT_EQ(key + "=" + value, "x=1");
    EXPECT_EQ(ReadNextKey(s.in, key, value, section), rc::Ok);
    EXPECT_EQ(key + "=" + value, "y=");
    EXPECT_EQ(ReadNextKey(s.in, key, value, section), rc::NextSection);
    EXPECT_EQ(section, "B");
    EXPECT_EQ(ReadNextKey(s.in, key, value, section), rc::KeyMissing);
}

// Headers are written as "[ name ]" and keys as " key = value" with a leading blank; with a null
// stream both writers write nothing.
TEST(IniLines, WritersUseTheFileFormat) {
    Streams s("");
    WriteSectionHeader(s.out, "Ups");
    WriteKeyLine(s.out, "PortName", "/dev/ttyS0");
    WriteKeyLine(s.out, "Empty", "");
    WriteSectionHeader(nullptr, "ignored");
    WriteKeyLine(nullptr, "ignored", "x");
    EXPECT_EQ(s.Out(), "[ Ups ]\n PortName = /dev/ttyS0\n Empty = \n");
}

// Each call reads one character into c and returns its class. Space and tab are Blank, letters are
// Printable, and both the control byte and 0xff are Other. End comes back on every call once the
// stream is exhausted.
TEST(IniScanner, CharacterClasses) {
    Streams s(" \t;\n=[]a\x01\xff");
    const int expected[] = {tok::Blank, tok::Blank, tok::Semicolon, tok::Newline, tok::Equals, tok::OpenBracket,
                            tok::CloseBracket, tok::Printable, tok::Other, tok::End, tok::End};
    for (int cls : expected) {
        int c;
        EXPECT_EQ(ScanCharClass(s.in, &c), cls);
    }
}

struct TokenStep {
    int result;
    const char* text;
};

// Runs ScanToken again and again over one stream, checking each result and its text in turn.
void expectTokens(const std::string& input, int keepBlanks, std::initializer_list<TokenStep> steps) {
    Streams s(input);
    for (const TokenStep& step : steps) {
        char out[300];
        EXPECT_EQ(ScanToken(s.in, out, sizeof out, keepBlanks), step.result) << input;
        EXPECT_STREQ(out, step.text) << input;
    }
}

// Blanks split words unless keepBlanks is 1, which keeps inner blanks and drops those before "=".
// Punctuation tokens have empty text. A ";" starts a comment token that runs to the end of the
// line, newline included, and a newline is added when the input ends first. A word that runs into
// a control byte comes back as Other with the characters read so far.
TEST(IniScanner, Tokens) {
    expectTokens("  key = value\n", 0,
                 {{tok::Word, "key"}, {tok::Equals, ""}, {tok::Word, "value"}, {tok::Newline, ""}, {tok::End, ""}});
    expectTokens("two words=x", 0, {{tok::Word, "two"}, {tok::Word, "words"}, {tok::Equals, ""}, {tok::Word, "x"}});
    expectTokens("two words  =x", 1, {{tok::Word, "two words"}, {tok::Equals, ""}});
    expectTokens("[Ups]", 0, {{tok::OpenBracket, ""}, {tok::Word, "Ups"}, {tok::CloseBracket, ""}, {tok::End, ""}});
    expectTokens("; a comment  \nnext", 0, {{tok::Semicolon, "; a comment  \n"}, {tok::Word, "next"}});
    expectTokens("word;rest", 0, {{tok::Word, "word"}, {tok::Semicolon, ";rest\n"}});
    expectTokens("ab\x01", 0, {{tok::Other, "ab"}});
}

// A token is capped at 254 characters even when the buffer has room for 299, and the rest comes in
// the next call: 400 = 254 + 146. A 4-byte buffer caps it at 3 characters plus the terminator. A
// long comment is cut to 253 characters followed by the newline.
TEST(IniScanner, TokensAreBounded) {
    std::string input(400, 'w');
    Streams s(input);
    char out[300];
    EXPECT_EQ(ScanToken(s.in, out, sizeof out, 0), tok::Word);
    EXPECT_EQ(strlen(out), 254u);
    EXPECT_EQ(ScanToken(s.in, out, sizeof out, 0), tok::Word);
    EXPECT_EQ(strlen(out), 146u);

    Streams small("abcdefgh");
    char tiny[4];
    EXPECT_EQ(ScanToken(small.in, tiny, sizeof tiny, 0), tok::Word);
    EXPECT_STREQ(tiny, "abc");

    Streams comment(";" + std::string(400, 'c') + "\n");
    EXPECT_EQ(ScanToken(comment.in, out, sizeof out, 0), tok::Semicolon);
    EXPECT_EQ(strlen(out), 254u);
    EXPECT_EQ(out[253], '\n');
}

} // namespace
