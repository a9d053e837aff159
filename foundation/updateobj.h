// Every object that publishes or receives values: observers subscribe to a
// subject for single codes and get its Events synchronously.
#pragma once

#include "foundation/obj.h"

#include <cstddef>

class Event;
class Dispatcher;

class UpdateObj : public Obj {
public:
    UpdateObj() = default;
    UpdateObj(const UpdateObj&) = delete;
    UpdateObj& operator=(const UpdateObj&) = delete;
    ~UpdateObj() override;

    // Passes the event to the subscribers of its code; subclasses override it
    // to react and call the base to publish.
    virtual int Update(Event* event);
    virtual int Register(int code, UpdateObj* observer);   // 0, or 67
    virtual int Unregister(int code, UpdateObj* observer); // 0, or 5
    virtual int Set(int code, const char* value);
    // Writes at most size bytes (terminated) into out; the base handles nothing.
    virtual int Get(int code, char* out, size_t size);

    Dispatcher* GetDispatcher() const { return dispatcher_; }

private:
    Dispatcher* dispatcher_ = nullptr;
};
