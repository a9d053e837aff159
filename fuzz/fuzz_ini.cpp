// Fuzzes the INI line routines and LocalIniFile: arbitrary file contents are
// parsed, scanned, read and rewritten; a value that was set must read back,
// and a removal of something missing must leave the file byte for byte.
#include "foundation/cdefine.h"
#include "foundation/inifile.h"
#include "foundation/inilines.h"
#include "foundation/list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Declared ahead so that removeWorkDir, which workDir registers with atexit, can name it.
std::string& workDir();

// Removes only pelorin.ini; rmdir succeeds only when nothing else was left in the directory.
void removeWorkDir() {
    unlink((workDir() + "/pelorin.ini").c_str());
    rmdir(workDir().c_str());
}

// Made once per process by mkdtemp and removed at exit. TMPDIR and PELORN are overwritten to name
// it, so code that reads those variables works inside this directory.
std::string& workDir() {
    static std::string dir;
    if (dir.empty()) {
        // tmpfs where there is one: every rewrite syncs its file.
        std::string templ = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzzini.XXXXXX" : "/tmp/fuzzini.XXXXXX";
        if (!mkdtemp(&templ[0])) abort();
        dir = templ;
        atexit(removeWorkDir);
        setenv("TMPDIR", dir.c_str(), 1);
        setenv("PELORN", dir.c_str(), 1);
    }
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

// An unopenable file reads as "", so a missing file compares equal to an empty one.
std::string readFile(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

// A short name made of letters and digits drawn from the input.
std::string nameFrom(const uint8_t* data, size_t size, size_t at, size_t len) {
    // 39 characters, so byte 40 gives 40 % 39 = 1, 'b'; positions wrap modulo size, and without
    // input the index i is used instead.
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABC0123456789";
    std::string s;
    for (size_t i = 0; i < len; ++i) s += chars[(size ? data[(at + i) % size] : i) % (sizeof chars - 1)];
    return s;
}

void lineRoutines(const uint8_t* data, size_t size) {
    std::string copy(reinterpret_cast<const char*>(data), size);
    // Empty input skips the line routines, since there is nothing to read.
    if (copy.empty()) return;
    FILE* in = fmemopen(&copy[0], copy.size(), "r");
    if (!in) return;
    std::string piece, a, b;
    // Only the piece length is checked; the parsers' results are ignored, and they are called just
    // to run on every piece.
    while (ReadLinePiece(in, piece)) {
        if (piece.size() > ini::kMaxPiece) abort();
        ParseSectionHeader(piece.c_str(), &a);
        IsCommentLine(piece.c_str());
        ParseKeyLine(piece.c_str(), &a, &b);
        std::string t = piece;
        TrimTrailingBlanks(t);
    }
    rewind(in);
    char token[300];
    // The last argument alternates with i's low bit; the 100000 cap ends the loop even if End is
    // never reported.
    for (int i = 0; i < 100000; ++i) {
        int r = ScanToken(in, token, sizeof token, i & 1);
        if (strlen(token) > ini::kMaxPiece) abort();
        if (r == tok::End) break;
    }
    rewind(in);
    std::string key, value, section;
    // Drains every key until KeyMissing.
    while (ReadNextKey(in, key, value, section) != rc::KeyMissing) {
    }
    // The routines' output goes to /dev/null; only their reading of the input is exercised.
    FILE* sink = fopen("/dev/null", "w");
    if (SeekSection(in, sink, "a") == rc::Ok) SeekKey(in, sink, "b", &value, &section);
    CopyRemainingLines(in, sink);
    if (sink) fclose(sink);
    fclose(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lineRoutines(data, size);

    const std::string path = workDir() + "/pelorin.ini";
    // The raw input becomes the whole INI file on each run.
    writeFile(path, data, size);
    LocalIniFile ini(path.c_str());
    // ReadAll hands over a List; its entries are deleted before the list itself.
    List* all = ini.ReadAll();
    all->ClearAndDelete();
    delete all;

    // Section and key get 1 to 3 characters, value 1 to 8, with lengths taken from bytes 0, 1 and
    // 2. For example, data[0] = 5 gives a section of 1 + 5 % 3 = 3 characters drawn from bytes 0,
    // 1 and 2.
    std::string section = nameFrom(data, size, 0, 1 + (size ? data[0] % 3 : 0));
    std::string key = nameFrom(data, size, 3, 1 + (size > 1 ? data[1] % 3 : 0));
    std::string value = nameFrom(data, size, 7, 1 + (size > 2 ? data[2] % 8 : 0));
    std::string got;
    // An unchecked read of whatever the input holds under that name.
    ini.GetValue(section.c_str(), key.c_str(), got);

    // Removing what is missing leaves the file alone.
    std::string before = readFile(path);
    int r = ini.RemoveKey(section.c_str(), key.c_str());
    if ((r == rc::SectionMissing || r == rc::KeyMissing) && readFile(path) != before) abort();
    before = readFile(path);
    // After a successful rename the section is renamed back, so SetValue below works on the
    // original name.
    r = ini.RenameSection(section.c_str(), "renamed");
    if (r == rc::SectionMissing && readFile(path) != before) abort();
    if (r == rc::Ok) ini.RenameSection("renamed", section.c_str());

    // What was set reads back.
    if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) != rc::Ok) abort();
    // Cleared so that a value left by the first read cannot pass the check.
    got.clear();
    if (ini.GetValue(section.c_str(), key.c_str(), got) != rc::Ok || got != value) abort();

    before = readFile(path);
    // Only a missing section must leave the bytes unchanged; a removal that succeeded may rewrite
    // them.
    r = ini.RemoveSection(section.c_str());
    if (r == rc::SectionMissing && readFile(path) != before) abort();
    return 0;
}
