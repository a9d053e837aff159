// A temporary product directory for one test: PELORN and TMPDIR point into
// it while the test runs, and it is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

class TempProductDir {
public:
    TempProductDir();
    ~TempProductDir();
    TempProductDir(const TempProductDir&) = delete;
    TempProductDir& operator=(const TempProductDir&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& TmpPath() const { return tmp_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes a whole file below the product directory.
    void Write(const std::string& name, const std::string& content) const;
    std::string Read(const std::string& name) const;

private:
    std::string path_;
    std::string tmp_;
    std::string oldPelorn_, oldTmpdir_;
    bool hadPelorn_, hadTmpdir_;
};

// Fixture form: every test gets its own product directory.
class ProductDirTest : public ::testing::Test {
protected:
    TempProductDir dir;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
