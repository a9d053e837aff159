// A network address resolved once into a dotted IPv4 text, with this
// object's own copy of what the resolver answered.
#pragma once

#include "foundation/obj.h"

#include <memory>
#include <string>
#include <vector>

class BaseAddressType : public Obj {
public:
    virtual int Spare() = 0;
};

// The resolver's host entry, copied out of the resolver's own storage so
// that a later look-up can never change or free what this object holds.
struct HostEntry {
    std::string name;
    std::vector<std::string> aliases;
    int addressType = 0;
    int addressLength = 0;
    std::vector<std::string> addresses; // raw bytes, addressLength each
};

class AddressType : public BaseAddressType {
public:
    enum { DottedSize = 16 }; // "255.255.255.255" and the NUL

    AddressType();
    AddressType(const AddressType& other);
    AddressType& operator=(const AddressType& other);
    ~AddressType() override;

    int Spare() override { return 0; }

    // The own host's short name becomes "127.0.0.1" and a dotted address
    // stays itself, both without a look-up; any other name goes to the
    // resolver. 0, or 4 when it is not known
    // (the dotted text is then left as it was).
    int Resolve(const char* host);
    // Reverse look-up of a dotted address; when it finds a name, the text
    // and the host entry are taken, else nothing changes.
    void SetFromAddress(const char* dotted, int family);
    // The source of a received datagram: its numeric text, kept as it came
    // (no host entry). No reverse look-up: a name server that does not
    // answer must never hold up a receive.
    void SetSourceAddress(const char* dotted, int family);

    // Empty while unresolved.
    const char* GetDottedText() const { return dotted_; }
    // Null until a look-up succeeded.
    const HostEntry* GetHostEntry() const { return host_.get(); }

private:
    void SetDotted(const char* text);

    char dotted_[DottedSize];
    std::unique_ptr<HostEntry> host_;
};
