// The object between an application and its device: the application
// registers codes with it, asks it for values and receives the Events the
// device publishes through it.
#pragma once

#include "foundation/updateobj.h"

#include <cstddef>
#include <string>

class Controller : public UpdateObj {
public:
    Controller() = default;

    int Set(int code, const char* value) override = 0;
    int Get(int code, char* out, size_t size) override = 0;
    virtual int Initialize() = 0;
    // The password salt the current server advertised: 0 with the salt, or
    // non-zero when none is known.
    virtual int GetServerSalt(std::string* salt) = 0;
    // The address to connect to for the current server, as discovery saw
    // it: 0 with the dotted text, or non-zero when none is known (the name
    // must then be resolved).
    virtual int GetServerAddress(std::string* dotted) {
        if (dotted) dotted->clear();
        return 5;
    }
};
