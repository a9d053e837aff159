/*
 * Makes a temporary product directory with a tmp directory inside it, and points PELORN and TMPDIR
 * at them for as long as the object lives. On destruction it puts both variables back as they were
 * and deletes the whole tree. Write and Read reach files inside the directory by name.
 */
#include "tests/support/product_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Errors from remove are ignored, and returning 0 keeps the walk going.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

std::string getenvOr(const char* name, bool& had) {
    const char* v = getenv(name);
    // had records whether the variable was set, so an empty value is put back as set and empty
    // rather than unset.
    had = v != nullptr;
    return v ? v : "";
}
} // namespace

TempProductDir::TempProductDir() {
    oldPelorn_ = getenvOr("PELORN", hadPelorn_);
    oldTmpdir_ = getenvOr("TMPDIR", hadTmpdir_);
    // Short paths: pipe paths are limited to 80 characters.
    const char* base = hadTmpdir_ && !oldTmpdir_.empty() && oldTmpdir_.size() < 20 ? oldTmpdir_.c_str() : "/tmp";
    // mkdtemp replaces the XXXXXX in place, so templ must be writable; only a TMPDIR shorter than
    // 20 characters is used as the base.
    std::string templ = std::string(base) + "/pl.XXXXXX";
    char* made = mkdtemp(&templ[0]);
    if (!made) {
        ADD_FAILURE() << "cannot make a temporary product directory";
        // path_ stays empty here, so the destructor restores the saved variables and deletes
        // nothing.
        return;
    }
    path_ = made;
    tmp_ = path_ + "/tmp";
    ::mkdir(tmp_.c_str(), 0700);
    setenv("PELORN", path_.c_str(), 1);
    setenv("TMPDIR", tmp_.c_str(), 1);
}

TempProductDir::~TempProductDir() {
    if (hadPelorn_) setenv("PELORN", oldPelorn_.c_str(), 1); else unsetenv("PELORN");
    if (hadTmpdir_) setenv("TMPDIR", oldTmpdir_.c_str(), 1); else unsetenv("TMPDIR");
    // FTW_DEPTH removes the entries before their directory, and FTW_PHYS makes a symbolic link be
    // removed itself rather than followed.
    if (!path_.empty()) nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void TempProductDir::Write(const std::string& name, const std::string& content) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out << content;
}

std::string TempProductDir::Read(const std::string& name) const { return ReadWholeFile(File(name)); }

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
