// One server found by discovery: the text shown in the server list, the host
// text the server reported, its address and when it last answered.
#pragma once

#include "foundation/obj.h"
#include "comm/transport/ownedtext.h"

#include <ctime>
#include <memory>
#include <string>

class BinderyEntry : public Obj {
public:
    // Copies both texts (null leaves a field null) and stamps the current
    // time. The host text is not looked up: the entry's address is the one
    // its answers came from (SetSource), so no name server can hold up
    // discovery.
    BinderyEntry(const char* name, const char* hostText);
    // Copies texts, time stamp and addresses (the server list handed out is
    // made of such copies).
    BinderyEntry(const BinderyEntry& other);
    BinderyEntry& operator=(const BinderyEntry&) = delete;
    ~BinderyEntry() override;

    // Time stamp := now; unchanged when the clock answers 0 or less.
    virtual void Touch();
    virtual time_t GetTimeStamp() const { return stamp_; }
    // Replace the text with a copy; null clears it.
    virtual void SetName(const char* name);
    virtual void SetAddressText(const char* hostText);
    virtual const char* GetName() const { return name_.Get(); }
    virtual const char* GetAddressText() const { return host_.Get(); }

    // The dotted text of the address the server answered from ("" while
    // none is known); a connection to this server goes there.
    const char* GetDottedAddress() const { return source_.c_str(); }
    // The address the first answer for this host came from; later answers
    // for the host count only from there.
    const std::string& GetSource() const { return source_; }
    void SetSource(const std::string& source) { source_ = source; }

private:
    OwnedText name_;
    OwnedText host_;
    time_t stamp_ = 0;
    std::string source_;
};
