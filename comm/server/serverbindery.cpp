/*
 * Get and Set pass through the listener to its owner; rc::NullArgument without a listener.
 */
#include "comm/server/serverbindery.h"

int ServerBindery::Get(int code, char* out, size_t size) {
    return listener_ ? listener_->Get(code, out, size) : rc::NullArgument;
}

int ServerBindery::Set(int code, const char* value) { return listener_ ? listener_->Set(code, value) : rc::NullArgument; }
