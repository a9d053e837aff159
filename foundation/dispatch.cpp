/*
 * Routes events to observers by code. Dispatcher keeps one EventNode per code in a list it makes
 * on first Register, and each node keeps its subscribers by address. Register finds or makes the
 * node, and Dispatch hands an event to the node for that code. EventNode::Update then calls each
 * subscriber's Update in subscription order.
 */
#include "foundation/dispatch.h"

#include "foundation/event.h"

#include <vector>

EventNode::EventNode(int code, UpdateObj* observer) : subscribers_(new List), code_(code) {
    // Every node starts with the observer whose registration made it.
    AddSubscriber(observer);
}

EventNode::~EventNode() { delete subscribers_; }

bool EventNode::HasSubscriber(const UpdateObj* observer) const {
    for (Node* n = subscribers_->GetHead(); n; n = n->GetNext())
        if (n->GetData() == observer) return true;
    return false;
}

int EventNode::AddSubscriber(UpdateObj* observer) {
    // A second registration of the same address is refused with 67 and leaves the order unchanged.
    if (HasSubscriber(observer)) return rc::AlreadySubscribed;
    subscribers_->Append(observer);
    return rc::Ok;
}

void EventNode::RemoveSubscriber(UpdateObj* observer) {
    for (Node* n = subscribers_->GetHead(); n; n = n->GetNext()) {
        if (n->GetData() == observer) {
            // This very node: List::Remove would ask IsEqual, and an equal
            // but distinct observer must never go in another's place.
            subscribers_->RemoveNode(n);
            return;
        }
    }
}

int EventNode::Update(Event* event) {
    // The subscribers to reach are fixed when delivery starts; one that
    // unsubscribes (itself or another) before its turn is skipped, so a
    // subscriber may leave during delivery without harm.
    std::vector<UpdateObj*> targets;
    targets.reserve(subscribers_->Count());
    for (Node* n = subscribers_->GetHead(); n; n = n->GetNext())
        targets.push_back(static_cast<UpdateObj*>(n->GetData()));
    for (UpdateObj* s : targets)
        if (s && HasSubscriber(s)) s->Update(event);
    return rc::Ok;
}

Dispatcher::~Dispatcher() {
    if (nodes_) {
        // The EventNodes made by Register are released along with the list.
        nodes_->ClearAndDelete();
        delete nodes_;
    }
}

EventNode* Dispatcher::FindNode(int code) const {
    if (!nodes_) return nullptr;
    for (Node* n = nodes_->GetHead(); n; n = n->GetNext()) {
        auto* en = static_cast<EventNode*>(n->GetData());
        if (en->GetCode() == code) return en;
    }
    return nullptr;
}

int Dispatcher::Register(int code, UpdateObj* observer) {
    if (!nodes_) nodes_ = new List;
    // A known code gains the observer at the end of its subscribers; a new code gets a node at the
    // end of the node list.
    if (EventNode* en = FindNode(code)) return en->AddSubscriber(observer);
    nodes_->Append(new EventNode(code, observer));
    return rc::Ok;
}

int Dispatcher::Unregister(int code, UpdateObj* observer) {
    EventNode* en = FindNode(code);
    if (!en) return rc::NotFound;
    // An emptied node is kept, so its code is still visited by ForEachCode and SubscriberCount
    // gives 0. An observer that is not subscribed changes nothing and still returns 0.
    en->RemoveSubscriber(observer);
    return rc::Ok;
}

int Dispatcher::Dispatch(Event* event) {
    if (!event) return rc::Ok;
    if (EventNode* en = FindNode(event->GetCode())) en->Update(event);
    return rc::Ok;
}

int Dispatcher::ForEachCode(UpdateObj* target, UpdateObj* observer) {
    if (!nodes_ || !target) return rc::Ok;
    for (Node* n = nodes_->GetHead(); n; n = n->GetNext())
        target->Register(static_cast<EventNode*>(n->GetData())->GetCode(), observer);
    return rc::Ok;
}

int Dispatcher::SubscriberCount(int code) const {
    EventNode* en = FindNode(code);
    return en ? en->Count() : 0;
}
