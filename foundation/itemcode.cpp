/*
 * Owns heap copies of section, key and default, all null for the code-only constructor; equality
 * compares code, section and key, never the default.
 */
#include "foundation/itemcode.h"

#include <cstdlib>
#include <cstring>

namespace {
char* dup(const char* s) { return s ? strdup(s) : nullptr; }
// Two nulls are equal; a null and a text never are.
bool same(const char* a, const char* b) { return a && b ? strcmp(a, b) == 0 : a == b; }
} // namespace

ItemCode::ItemCode(int code, const char* section, const char* key, const char* defaultValue)
    : code_(code), section_(dup(section)), key_(dup(key)), default_(dup(defaultValue)) {}

ItemCode::ItemCode(int code) : code_(code) {}

ItemCode::~ItemCode() {
    free(section_);
    free(key_);
    free(default_);
}

bool ItemCode::IsEqual(const Obj* other) const {
    const ItemCode* that = SameKind<ItemCode>(this, other);
    return that && code_ == that->code_ && same(section_, that->section_) && same(key_, that->key_);
}
