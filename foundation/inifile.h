// "pelorin.ini": the abstract INI file and its one implementation on a local
// file. Reads walk the file line by line; every change rewrites it whole
// through a temporary file that replaces the old one in a single rename, or,
// for a writer that cannot make that temporary or give it the file's owner
// and group (another user of a file open to all), in place. The file keeps
// its owner, group and mode either way (see FileReplacement::CommitKeeping).
#pragma once

#include "foundation/file.h"
#include "foundation/obj.h"

#include <string>

class List;

class IniFile : public Obj {
public:
    // Every section as a Component with its keys, in file order (the
    // caller's); empty when the file cannot be read.
    virtual List* ReadAll() = 0;
    // A new List of TAttribute (key, value) in *listOut on every path: 0, 48, 46.
    virtual int ReadSection(const char* section, List** listOut) = 0;
    virtual int Spare() = 0;
    // The value exactly as written: 0, 48, 49, 46.
    virtual int GetValue(const char* section, const char* key, std::string& valueOut) = 0;
    // Sets the key, adding key or section when missing: 0, 46 (also when
    // the file can be written neither through a temporary nor in place), or
    // the failure of the rewrite (4, 10, 11, 38).
    virtual int SetValue(const char* section, const char* key, const char* value) = 0;
};

class LocalIniFile : public IniFile {
public:
    // Status 45 when the file does not exist now; such an object answers 46
    // for its whole life.
    explicit LocalIniFile(const char* path);
    ~LocalIniFile() override = default;

    List* ReadAll() override;
    int ReadSection(const char* section, List** listOut) override;
    int Spare() override { return 0; }
    int GetValue(const char* section, const char* key, std::string& valueOut) override;
    int SetValue(const char* section, const char* key, const char* value) override;

    virtual int RemoveSection(const char* section);            // 0, 48, 46
    virtual int RemoveKey(const char* section, const char* key); // 0, 48, 49, 46
    virtual int RenameSection(const char* section, const char* newName); // 0, 48, 46

    const char* GetPath() const { return file_.GetName(); }

private:
    enum class Change { Set, RemoveSection, RemoveKey, Rename };
    int Rewrite(Change change, const char* section, const char* key, const char* value);

    File file_;
};
