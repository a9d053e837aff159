/*
 * Serves settings from a List of Components that LocalIniFile reads from the file, and falls back
 * to reading the file directly once the cache is released. LoadAll reads the whole file, switches
 * to cache mode and then fills in each key-table default the file lacks. Get resolves a code
 * through the key table, reads by section and key, and substitutes the row's default on a miss.
 * Writes by key go to the cache and then the file, while removals and renames touch only the file.
 */
#include "foundation/configmgr.h"

#include "foundation/component.h"
#include "foundation/globals.h"
#include "foundation/inilines.h"
#include "foundation/item.h"
#include "foundation/keytable.h"
#include "foundation/list.h"

#include <cstdio>
#include <strings.h>

namespace {
// The text handed out when neither a value nor a default exists.
const char kNoDefault[] = "NoDefault";

void copyOut(const std::string& text, char* out, size_t size) {
    if (out && size > 0) snprintf(out, size, "%s", text.c_str());
}

ItemCode* newItemCode(const KeyTableRow* row) {
    return row ? new ItemCode(row->code, row->section, row->key, row->defaultValue) : nullptr;
}
} // namespace

ConfigManager::~ConfigManager() { ReleaseCache(); }

void ConfigManager::ReleaseCache() {
    if (!cache_) return;
    // Dropping to ReadFile turns SetCached and GetCachedText into no-ops, so no later read touches
    // the freed list.
    mode_ = ReadFile;
    cache_->ClearAndDelete();
    delete cache_;
    cache_ = nullptr;
}

Component* ConfigManager::FindCachedSection(const char* section) const {
    if (!cache_ || !section) return nullptr;
    for (Node* n = cache_->GetHead(); n; n = n->GetNext()) {
        Component* c = static_cast<Component*>(n->GetData());
        if (strcasecmp(c->GetName(), section) == 0) return c;
    }
    return nullptr;
}

IniConfigManager::IniConfigManager(const char* path) : file_(path) {
    // The status is the file's, e.g. 45 when it is missing, and loading still runs.
    gConfigManager = this;
    SetStatus(file_.GetStatus());
    LoadAll();
}

IniConfigManager::~IniConfigManager() {
    ReleaseCache();
    if (gConfigManager == this) gConfigManager = nullptr;
}

ItemCode* IniConfigManager::LookupCode(int code) { return newItemCode(FindKeyRowByCode(code)); }

ItemCode* IniConfigManager::LookupKey(const char* section, const char* key) {
    return newItemCode(FindKeyRowByKey(section, key));
}

int IniConfigManager::SetCached(const char* section, const char* key, const char* value, const char* defaultValue) {
    // In ReadFile mode, or with a null section or key, nothing is cached, yet 0 is still returned.
    if (mode_ == ReadFile || !section || !key) return rc::Ok;
    if (!cache_) cache_ = new List;
    Component* c = FindCachedSection(section);
    if (!c) {
        c = new Component(section);
        cache_->Append(c);
    }
    return c->SetItem(key, value, defaultValue);
}

int IniConfigManager::GetCachedText(const char* section, const char* key, std::string& out) const {
    if (mode_ == ReadFile || !cache_) return rc::NotCached;
    const Component* c = FindCachedSection(section);
    if (!c) return rc::NotCached;
    const Item* item = c->FindItem(key);
    if (!item) return rc::NotCached;
    const char* value = item->GetRawValue();
    // An empty cached value counts as missing: with a default, the default is returned with 44,
    // otherwise the result is 4.
    if (value && *value) {
        out = value;
        return rc::Ok;
    }
    if (item->GetDefault()) {
        out = item->GetDefault();
        return rc::FromDefault;
    }
    return rc::NullArgument;
}

int IniConfigManager::GetCached(const char* section, const char* key, char* out, size_t size) {
    std::string text;
    int result = GetCachedText(section, key, text);
    if (result == rc::Ok || result == rc::FromDefault) copyOut(text, out, size);
    return result;
}

void IniConfigManager::LoadAll() {
    ReleaseCache();
    cache_ = file_.ReadAll();
    // The mode must be ReadCache before the default pass, because GetCachedText and SetCached do
    // nothing in ReadFile mode.
    mode_ = ReadCache;
    std::string scratch;
    // Keys missing from the file, or empty there, take the table's default.
    for (const KeyTableRow* row = kKeyTable; row->code != -1; ++row)
        if (GetCachedText(row->section, row->key, scratch) != rc::Ok)
            SetCached(row->section, row->key, nullptr, row->defaultValue);
}

int IniConfigManager::GetByKeyText(const char* section, const char* key, std::string& out) {
    int result = mode_ == ReadCache ? GetCachedText(section, key, out) : file_.GetValue(section, key, out);
    // On any miss the text becomes "NoDefault", so callers always get a text.
    if (result != rc::Ok && result != rc::FromDefault) out = kNoDefault;
    return result;
}

int IniConfigManager::GetByKey(const char* section, const char* key, char* out, size_t size) {
    std::string text;
    int result = GetByKeyText(section, key, text);
    // The text is copied even on failure, so the buffer then holds "NoDefault".
    copyOut(text, out, size);
    return result;
}

int IniConfigManager::Get(int code, char* out, size_t size) {
    std::string text;
    int result;
    const KeyTableRow* row = FindKeyRowByCode(code);
    if (!row) {
        text = kNoDefault;
        result = rc::NoDefault;
    } else {
        result = GetByKeyText(row->section, row->key, text);
        // An empty value in the file counts as missing also when the file is
        // read directly, as it does through the cache.
        if (result != rc::Ok || text.empty()) {
            // A null table default yields an empty text, still reported as 44.
            text = row->defaultValue ? row->defaultValue : "";
            result = rc::FromDefault;
        }
    }
    // Trimming applies to values and defaults alike, e.g. "5  " becomes "5"; GetByKey skips this
    // step.
    TrimTrailingBlanks(text);
    copyOut(text, out, size);
    return result;
}

int IniConfigManager::GetSection(const char* section, List** listOut) {
    // The cached section is asked for and then discarded; the list always comes fresh from the
    // file.
    GetCachedSection(section);
    return file_.ReadSection(section, listOut);
}

int IniConfigManager::Set(int code, const char* value) {
    const KeyTableRow* row = FindKeyRowByCode(code);
    if (!row) return rc::NoDefault;
    return SetByKey(row->section, row->key, value);
}

int IniConfigManager::SetByKey(const char* section, const char* key, const char* value) {
    // The cache is updated first, whatever the file's result; passing a null default keeps any
    // default already cached.
    SetCached(section, key, value, nullptr);
    return file_.SetValue(section, key, value);
}

int IniConfigManager::Remove(int code) {
    const KeyTableRow* row = FindKeyRowByCode(code);
    if (!row) return rc::NoDefault;
    // Only the file changes, so a cached copy of the key stays readable until LoadAll runs.
    return file_.RemoveKey(row->section, row->key);
}

int IniConfigManager::RemoveSection(const char* section) { return file_.RemoveSection(section); }

int IniConfigManager::RemoveByKey(const char* section, const char* key) { return file_.RemoveKey(section, key); }

int IniConfigManager::RenameSection(const char* section, const char* newName) {
    return file_.RenameSection(section, newName);
}
