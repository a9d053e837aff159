// A discovered server with the password salt it advertised.
#pragma once

#include "comm/discovery/binderyentry.h"

class UnixBinderyEntry : public BinderyEntry {
public:
    // The salt is copied when not null.
    UnixBinderyEntry(const char* name, const char* hostText, const char* salt);
    UnixBinderyEntry(const UnixBinderyEntry& other) = default;

    virtual const char* GetSalt() const { return salt_.Get(); }
    // Replaces the salt with a copy; null clears it.
    virtual void SetSalt(const char* salt) { salt_.Set(salt); }

private:
    OwnedText salt_;
};
