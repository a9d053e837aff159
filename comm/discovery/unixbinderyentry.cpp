/*
 * Builds an entry as BinderyEntry does and also keeps a copy of the salt.
 */
#include "comm/discovery/unixbinderyentry.h"

UnixBinderyEntry::UnixBinderyEntry(const char* name, const char* hostText, const char* salt)
    : BinderyEntry(name, hostText), salt_(salt) {}
