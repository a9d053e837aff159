/*
 * Constructors set only the owner or the local address; Get and Set forward to the owner's
 * UpdateObj, and return rc::NullArgument when there is no owner.
 */
#include "comm/server/listener.h"

#include "foundation/updateobj.h"

Listener::Listener() = default;

Listener::Listener(UpdateObj* owner) : owner_(owner) {}

Listener::Listener(const NetAddr& local) : local_(local) {}

int Listener::Get(int code, char* out, size_t size) {
    if (!owner_) return rc::NullArgument;
    return owner_->Get(code, out, size);
}

int Listener::Set(int code, const char* value) {
    if (!owner_) return rc::NullArgument;
    return owner_->Set(code, value);
}
