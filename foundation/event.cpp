/*
 * Builds events whose main Attribute holds the code and value and whose extras list owns Attribute
 * objects. Each event made from a code and a value takes the next number of a counter starting at
 * 1, while copies share their source's number.
 */
#include "foundation/event.h"

#include <cstdio>

namespace {
int sequenceCounter = 0;
}

Event::Event(int code, const char* value) : sequence_(++sequenceCounter), attribute_(code, value), extras_(new List) {}

Event::Event(int code, int value) : sequence_(++sequenceCounter), attribute_(code, value), extras_(new List) {}

Event::Event(const Event& other)
    : Obj(other), sequence_(other.sequence_), attribute_(other.attribute_), extras_(new List) {
    // Extras are copied into new Attribute objects, so the copy and the original each free their
    // own.
    for (Node* n = other.extras_->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        extras_->Append(new Attribute(a->GetCode(), a->GetValue()));
    }
}

Event::~Event() {
    extras_->ClearAndDelete();
    delete extras_;
}

bool Event::IsEqual(const Obj* other) const {
    const Event* that = SameKind<Event>(this, other);
    // Values and extras are ignored, so two events with the same code are equal.
    return that && that->GetCode() == GetCode();
}

int Event::SetValue(const char* value) { return value ? attribute_.SetValue(value) : rc::NullArgument; }
int Event::SetValue(int value) { return attribute_.SetValue(value); }

Attribute* Event::FindExtra(int code) const {
    for (Node* n = extras_->GetHead(); n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        if (a && a->GetCode() == code) return a;
    }
    return nullptr;
}

const char* Event::GetExtra(int code) const {
    Attribute* a = FindExtra(code);
    return a ? a->GetValue() : nullptr;
}

int Event::SetExtra(int code, const char* value) {
    if (!value) return rc::NullArgument;
    // Only the first extra with this code is changed.
    if (Attribute* a = FindExtra(code)) return a->SetValue(value);
    AddExtra(code, value);
    return rc::Ok;
}

int Event::SetExtra(int code, int value) {
    char buf[32];
    snprintf(buf, sizeof buf, "%d", value);
    return SetExtra(code, buf);
}

void Event::AddExtra(int code, const char* value) {
    // Appends without checking the code, so a later duplicate stays hidden from GetExtra and
    // SetExtra behind the first.
    if (value) extras_->Append(new Attribute(code, value));
}

void Event::AddExtra(int code, float value) {
    char buf[64];
    // Two decimals are kept: 2.5 is stored as 2.50.
    snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
    AddExtra(code, static_cast<const char*>(buf));
}

void Event::AddExtraAttribute(Attribute* attribute) {
    if (attribute) extras_->Append(attribute);
}
