/*
 * Subscriptions live in a Dispatcher that is made on the first Register and deleted with the
 * object. Update returns Ok whatever the dispatch does, and does nothing before any subscription.
 */
#include "foundation/updateobj.h"

#include "foundation/dispatch.h"

UpdateObj::~UpdateObj() { delete dispatcher_; }

int UpdateObj::Update(Event* event) {
    if (dispatcher_) dispatcher_->Dispatch(event);
    return rc::Ok;
}

int UpdateObj::Register(int code, UpdateObj* observer) {
    if (!dispatcher_) dispatcher_ = new Dispatcher;
    return dispatcher_->Register(code, observer);
}

int UpdateObj::Unregister(int code, UpdateObj* observer) {
    if (!dispatcher_) return rc::Ok;
    return dispatcher_->Unregister(code, observer);
}

int UpdateObj::Set(int, const char*) { return rc::Ok; }
int UpdateObj::Get(int, char*, size_t) { return rc::Ok; }
