/*
 * Loads the shared GCIP test vectors from a text file beside this source, splitting each line that
 * is not blank or a '#' comment into kind, name, decode and reply words for "msg" lines (only
 * reply for other kinds), then an escaped text that runs to the end of the line. GcipVectors loads
 * the file once and the two lookups filter that list. An unreadable file or any malformed line
 * records a test failure and leaves the list empty.
 */
#include "tests/support/gcip_vectors.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

// The path comes from __FILE__, so it follows however the compiler named this source:
// "a/tests/support/gcip_vectors.cpp" gives "a/tests/support/../data/gcip_vectors.txt", and a name
// with no slash falls back to the current directory.
std::string GcipVectorPath() {
    std::string here = __FILE__;
    size_t slash = here.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : here.substr(0, slash);
    return dir + "/../data/gcip_vectors.txt";
}

bool UnescapeGcipVector(const std::string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out->push_back(in[i]);
            continue;
        }
        if (++i >= in.size()) return false;
        switch (in[i]) {
        case 't': out->push_back('\t'); break;
        case 'n': out->push_back('\n'); break;
        case '\\': out->push_back('\\'); break;
        case 'x': {
            // i is at the 'x' and two hex digits must follow: for "\x41" (size 4, i 1) i+2 is 3
            // and passes, while a trailing "\x4" fails.
            if (i + 2 >= in.size()) return false;
            std::string hex = in.substr(i + 1, 2);
            if (hex.size() != 2 || !isxdigit(static_cast<unsigned char>(hex[0])) ||
                !isxdigit(static_cast<unsigned char>(hex[1])))
                return false;
            out->push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
            // Skips both digits; the loop's ++i then moves past the escape.
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

namespace {

// Cuts the next blank-separated word; false at the end of the line.
bool Word(const std::string& line, size_t* pos, std::string* word) {
    size_t start = line.find_first_not_of(' ', *pos);
    if (start == std::string::npos) return false;
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    *word = line.substr(start, end - start);
    *pos = end;
    return true;
}

std::vector<GcipVector> Load() {
    std::vector<GcipVector> all;
    std::ifstream in(GcipVectorPath(), std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << GcipVectorPath();
        return all;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        GcipVector v;
        size_t pos = 0;
        bool ok = Word(line, &pos, &v.kind) && Word(line, &pos, &v.name);
        if (ok && v.kind == "msg") ok = Word(line, &pos, &v.decode) && Word(line, &pos, &v.reply);
        else if (ok) ok = Word(line, &pos, &v.reply);
        std::string escaped;
        if (ok) {
            // The rest of the line after the leading blanks is the text, blanks inside it kept; a
            // line that ends after the reply word gives an empty text.
            size_t start = line.find_first_not_of(' ', pos);
            escaped = start == std::string::npos ? std::string() : line.substr(start);
            ok = UnescapeGcipVector(escaped, &v.text);
        }
        if (!ok) {
            ADD_FAILURE() << GcipVectorPath() << ":" << number << ": malformed vector line";
            // One bad line throws away every vector, not only that line.
            return {};
        }
        all.push_back(v);
    }
    return all;
}

} // namespace

const std::vector<GcipVector>& GcipVectors() {
    // Load runs on the first call only, so its failures are reported once and later calls return
    // the same, possibly empty, list.
    static const std::vector<GcipVector> all = Load();
    return all;
}

std::vector<GcipVector> GcipVectorsOf(const std::string& kind) {
    std::vector<GcipVector> some;
    for (const GcipVector& v : GcipVectors())
        if (v.kind == kind) some.push_back(v);
    return some;
}

std::string GcipVectorText(const std::string& name) {
    for (const GcipVector& v : GcipVectors())
        if (v.kind == "msg" && v.name == name) return v.text;
    // The failure is recorded, but the empty text lets the calling test go on.
    ADD_FAILURE() << "no GCIP vector named " << name;
    return std::string();
}
