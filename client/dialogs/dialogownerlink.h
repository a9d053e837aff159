// Lends the face of a dialog owner to an object whose base is another (the
// task-window controller is the main window's owner): it keeps one link as
// a member and hands it to the dialogs it opens. Every call goes on to the
// target unchanged, observers included, so events published by the target
// reach the dialog that registered through the link.
#pragma once

#include "client/dialogs/dialogowner.h"

template <class Target>
class DialogOwnerLink : public DialogOwner {
public:
    explicit DialogOwnerLink(Target* target) : target_(target) {}

    int Update(Event* event) override { return target_ ? target_->Update(event) : rc::NotAvailable; }
    int Register(int code, UpdateObj* observer) override {
        return target_ ? target_->Register(code, observer) : rc::NotAvailable;
    }
    int Unregister(int code, UpdateObj* observer) override {
        return target_ ? target_->Unregister(code, observer) : rc::NotAvailable;
    }
    int Set(int code, const char* value) override { return target_ ? target_->Set(code, value) : rc::NotAvailable; }
    int Get(int code, char* out, size_t size) override {
        return target_ ? target_->Get(code, out, size) : rc::NotAvailable;
    }
    int SendGroup(TransactionGroup* group) override { return target_ ? target_->SendGroup(group) : rc::NotAvailable; }
    int Transact(TransactionGroup* group) override { return target_ ? target_->Transact(group) : rc::NotAvailable; }
    std::unique_ptr<ServerList> GetServerList() override { return target_ ? target_->GetServerList() : nullptr; }
    int ShowConfigLog(TransactionGroup* pending, XVTDialog* parent) override {
        return target_ ? target_->ShowConfigLog(pending, parent) : rc::NotAvailable;
    }

    Target* GetTarget() const { return target_; }

private:
    Target* target_;
};
