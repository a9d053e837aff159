/*
 * Pairs a key's current value, held in a TAttribute the item owns, with its own heap copy of the
 * table default; GetValue reads the value and falls back to that default when the value is null or
 * empty.
 */
#include "foundation/item.h"

#include "foundation/tattribute.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

Item::Item(const char* name, const char* value, const char* defaultValue)
    : pair_(new TAttribute(name, value)), default_(defaultValue ? strdup(defaultValue) : nullptr) {}

Item::~Item() {
    delete pair_;
    free(default_);
}

const char* Item::GetName() const { return pair_->GetName(); }
const char* Item::GetRawValue() const { return pair_->GetValue(); }
void Item::SetValue(const char* value) { pair_->SetValue(value); }

void Item::SetDefault(const char* defaultValue) {
    // The copy is made before the old text is freed, so SetDefault(GetDefault()) still has its
    // text.
    char* copy = defaultValue ? strdup(defaultValue) : nullptr;
    free(default_);
    default_ = copy;
}

int Item::GetValue(char* out, size_t size) const {
    const char* value = pair_->GetValue();
    const char* text = nullptr;
    int result = rc::NullArgument;
    // An empty value counts as none: with value "" and default "5", out gets "5" and the result is
    // FromDefault.
    if (value && *value) {
        text = value;
        result = rc::Ok;
    } else if (default_) {
        text = default_;
        result = rc::FromDefault;
    }
    // snprintf cuts the text to size and terminates it; out is untouched when there is no text.
    if (text && out && size > 0) snprintf(out, size, "%s", text);
    return result;
}
