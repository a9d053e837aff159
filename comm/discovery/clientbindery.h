// The client's side of discovery.
#pragma once

#include "comm/discovery/bindery.h"
#include "comm/discovery/serverlist.h"

#include <memory>
#include <string>

class ClientBindery : public Bindery {
public:
    ClientBindery() : lock_(std::make_unique<NullSemaphore>()) {}

    int ClassId() const override { return classid::ClientBindery; }

    // A snapshot of the servers found (copies the caller owns), or null
    // when none is known.
    virtual std::unique_ptr<ServerList> GetServerList() = 0;
    // Runs the first cycle and schedules the next ones.
    virtual int Start() = 0;
    // The salt advertised for exactly this host text (case-sensitive):
    // 0 and the salt in *salt; 5 when no entry has that host text; 4 for
    // null arguments.
    virtual int FindSalt(const char* hostText, std::string* salt) = 0;
    // The address the server of exactly this host text answered from: 0
    // with the dotted text, 5 when discovery has not seen it, 4 for null
    // arguments. The salt of the same entry is what FindSalt answers.
    virtual int FindAddress(const char* hostText, std::string* dotted) {
        (void)hostText;
        if (dotted) dotted->clear();
        return 5;
    }

    Semaphore* GetLock() const { return lock_.get(); }

private:
    std::unique_ptr<NullSemaphore> lock_;
};
