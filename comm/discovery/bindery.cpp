/*
 * The bindery owns its entry list and a GCIP codec; teardown stops the task before freeing the
 * entries.
 */
#include "comm/discovery/bindery.h"

#include "comm/protocols/gcip.h"

Protocol* NewDiscoveryProtocol() { return new GcipProtocol; }

Bindery::Bindery() : entries_(std::make_unique<ProtectedList>()), protocol_(NewDiscoveryProtocol()) {}

Bindery::~Bindery() {
    if (task_) task_->Stop();
    task_.reset();
    entries_->ClearAndDelete();
}
