// A subject's subscriptions: one EventNode per code, each with its
// subscribers in the order they subscribed.
#pragma once

#include "foundation/list.h"
#include "foundation/updateobj.h"

class EventNode : public UpdateObj {
public:
    EventNode(int code, UpdateObj* observer);
    ~EventNode() override;

    int ClassId() const override { return classid::EventNode; }
    // Delivers the event to every subscriber, in subscription order.
    int Update(Event* event) override;
    int Register(int, UpdateObj*) override { return rc::Ok; }
    int Unregister(int, UpdateObj*) override { return rc::Ok; }

    // Subscribers are kept and removed by identity (the observer's address).
    virtual int AddSubscriber(UpdateObj* observer); // 0, or 67
    virtual int GetCode() const { return code_; }
    virtual int Count() const { return subscribers_->Count(); }
    virtual void RemoveSubscriber(UpdateObj* observer);

    bool HasSubscriber(const UpdateObj* observer) const;

private:
    List* subscribers_;
    int code_;
};

class Dispatcher : public Obj {
public:
    Dispatcher() = default;
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;
    ~Dispatcher() override;

    virtual int Register(int code, UpdateObj* observer);
    virtual int Unregister(int code, UpdateObj* observer);
    virtual int Dispatch(Event* event);
    // Registers observer with target for every code this subject has a node for.
    virtual int ForEachCode(UpdateObj* target, UpdateObj* observer);
    virtual List* GetNodes() const { return nodes_; }
    virtual int SubscriberCount(int code) const;

    EventNode* FindNode(int code) const;

private:
    List* nodes_ = nullptr;
};
