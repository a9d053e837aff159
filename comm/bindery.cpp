#include "comm/bindery.h"

#if __has_include("comm/gcip.h")
#include "comm/gcip.h"
Protocol* NewDiscoveryProtocol() { return new GcipProtocol; }
#else
// Until the codec is part of the library, discovery has none: queries go
// out empty and every answer counts as undecodable.
Protocol* NewDiscoveryProtocol() { return nullptr; }
#endif

Bindery::Bindery() : entries_(std::make_unique<ProtectedList>()), protocol_(NewDiscoveryProtocol()) {}

Bindery::~Bindery() {
    if (task_) task_->Stop();
    task_.reset();
    entries_->ClearAndDelete();
}
