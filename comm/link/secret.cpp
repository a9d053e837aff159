#include "comm/link/secret.h"

#include <cstring>

void SecretWipe(void* data, size_t size) {
    if (!data || size == 0) return;
    // A volatile pointer makes every store observable, so none is elided.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--) *p++ = 0;
}

void SecretWipe(std::string& text) {
    if (!text.empty()) SecretWipe(&text[0], text.size());
    text.clear();
}
