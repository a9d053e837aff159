// The one place through which the process reads and writes its local
// settings: codes of the key table, or sections and keys of "pelorin.ini".
// The manager answers from a cache of the whole file (with the table's
// defaults filled in) until the cache is released, and writes every change
// to the cache and the file at once.
#pragma once

#include "foundation/inifile.h"
#include "foundation/itemcode.h"
#include "foundation/obj.h"

#include <cstddef>
#include <string>

class Component;
class List;

class ConfigManager : public Obj {
public:
    enum Mode { ReadFile = 0, ReadCache = 2 };

    ConfigManager() = default;
    ConfigManager(const ConfigManager&) = delete;
    ConfigManager& operator=(const ConfigManager&) = delete;
    ~ConfigManager() override;

    // A new ItemCode of the first row (the caller deletes it), or null.
    virtual ItemCode* LookupCode(int code) = 0;
    virtual ItemCode* LookupKey(const char* section, const char* key) = 0;
    // Mode 0: nothing. Else updates (or adds) the cached key; always 0.
    virtual int SetCached(const char* section, const char* key, const char* value, const char* defaultValue) = 0;
    // 0 value, 44 default, 43 not cached, 4 neither value nor default.
    virtual int GetCached(const char* section, const char* key, char* out, size_t size) = 0;
    virtual List* GetCachedSection(const char* section) = 0; // always null
    virtual void LoadAll() {}
    // Text results are written bounded by size (terminated when size > 0).
    // 0, 44 (the table's default) or 42 ("NoDefault"); trailing blanks cut.
    virtual int Get(int code, char* out, size_t size) = 0;
    // The value with its trailing blanks; any result but 0 and 44 gives
    // "NoDefault".
    virtual int GetByKey(const char* section, const char* key, char* out, size_t size) = 0;
    // A new List of TAttribute in *listOut (the caller's): 0, 46, 48.
    virtual int GetSection(const char* section, List** listOut) = 0;
    // 42 without a row; else the file's write result (0, 46, ...).
    virtual int Set(int code, const char* value) = 0;
    virtual int SetByKey(const char* section, const char* key, const char* value) = 0;
    // These change only the file, never the cache.
    virtual int Remove(int code) = 0;
    virtual int RemoveSection(const char* section) = 0;
    virtual int RemoveByKey(const char* section, const char* key) = 0;
    virtual int RenameSection(const char* section, const char* newName) = 0;

    int GetMode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }
    // From now on every read goes to the file.
    void ReleaseCache();

protected:
    Component* FindCachedSection(const char* section) const;

    List* cache_ = nullptr;
    int mode_ = ReadFile;
};

class IniConfigManager : public ConfigManager {
public:
    // Loads the file and publishes itself in gConfigManager; status 45 when
    // the file is missing.
    explicit IniConfigManager(const char* path);
    ~IniConfigManager() override;

    ItemCode* LookupCode(int code) override;
    ItemCode* LookupKey(const char* section, const char* key) override;
    int SetCached(const char* section, const char* key, const char* value, const char* defaultValue) override;
    int GetCached(const char* section, const char* key, char* out, size_t size) override;
    List* GetCachedSection(const char*) override { return nullptr; }
    void LoadAll() override;
    int Get(int code, char* out, size_t size) override;
    int GetByKey(const char* section, const char* key, char* out, size_t size) override;
    int GetSection(const char* section, List** listOut) override;
    int Set(int code, const char* value) override;
    int SetByKey(const char* section, const char* key, const char* value) override;
    int Remove(int code) override;
    int RemoveSection(const char* section) override;
    int RemoveByKey(const char* section, const char* key) override;
    int RenameSection(const char* section, const char* newName) override;

    const char* GetPath() const { return file_.GetPath(); }

private:
    int GetCachedText(const char* section, const char* key, std::string& out) const;
    int GetByKeyText(const char* section, const char* key, std::string& out);

    LocalIniFile file_;
};
