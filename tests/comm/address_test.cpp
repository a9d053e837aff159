#include "comm/transport/netaddr.h"
#include "comm/transport/stream.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cctype>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Returns this machine's name up to its first dot, e.g. "box.lan" gives "box"; with no dot, find
// gives npos and substr keeps the whole name.
std::string ShortName() {
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even if the name is
    // cut short.
    gethostname(name, sizeof name - 1);
    std::string s = name;
    return s.substr(0, s.find('.'));
}

// Flips the case of every letter and leaves other characters alone; the unsigned char cast keeps
// isupper defined for bytes above 127.
std::string Swapcase(std::string s) {
    for (char& c : s) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    return s;
}

// The reserved .invalid top-level domain never resolves, so every look-up of this name fails.
const char kUnknown[] = "no-such-host.invalid";

} // namespace

TEST(AddressType, OwnHostNameInAnyCaseIsLoopbackWithoutLookup) {
    std::string own = ShortName();
    ASSERT_FALSE(own.empty());
    // The shortcut must ignore letter case, so both the name and its case-swapped form must give
    // loopback.
    for (const std::string& name : {own, Swapcase(own)}) {
        AddressType type;
        EXPECT_EQ(type.Resolve(name.c_str()), 0) << name;
        EXPECT_STREQ(type.GetDottedText(), "127.0.0.1");
        // No look-up was made, so no host entry was taken.
        EXPECT_EQ(type.GetHostEntry(), nullptr);
    }
}

TEST(AddressType, LocalhostGoesThroughResolverAndKeepsOwnCopy) {
    AddressType type;
    ASSERT_EQ(type.Resolve("localhost"), 0);
    EXPECT_STREQ(type.GetDottedText(), "127.0.0.1");
    const HostEntry* entry = type.GetHostEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->addressType, AF_INET);
    EXPECT_EQ(entry->addressLength, 4);
    ASSERT_FALSE(entry->addresses.empty());
    // The four raw bytes 127, 0, 0, 1; the length argument is needed because the embedded zero
    // bytes would end a plain string literal early.
    EXPECT_EQ(entry->addresses[0], std::string("\x7f\0\0\x01", 4));
    // The name is copied now so that it can be compared after the next look-up has reused the
    // resolver's storage.
    std::string name = entry->name;

    // Another look-up reuses the resolver's storage; our copy is untouched.
    AddressType other;
    ASSERT_EQ(other.Resolve("127.0.0.2"), 0);
    EXPECT_STREQ(other.GetDottedText(), "127.0.0.2");
    EXPECT_EQ(entry->name, name);
    EXPECT_EQ(entry->addresses[0], std::string("\x7f\0\0\x01", 4));

    // A copy owns a separate host entry.
    AddressType copy(type);
    ASSERT_NE(copy.GetHostEntry(), nullptr);
    // A different pointer with an equal name shows the copy holds its own host entry.
    EXPECT_NE(copy.GetHostEntry(), entry);
    EXPECT_EQ(copy.GetHostEntry()->name, name);
    EXPECT_STREQ(copy.GetDottedText(), "127.0.0.1");
    copy = other;
    EXPECT_STREQ(copy.GetDottedText(), "127.0.0.2");
}

TEST(AddressType, UnknownHostAnswers4AndKeepsText) {
    AddressType type;
    // A failed look-up answers 4. It leaves the text empty on a fresh object and keeps the earlier
    // text after a success; a null name fails the same way.
    EXPECT_EQ(type.Resolve(kUnknown), 4);
    EXPECT_STREQ(type.GetDottedText(), "");
    ASSERT_EQ(type.Resolve("127.0.0.1"), 0);
    EXPECT_EQ(type.Resolve(kUnknown), 4);
    EXPECT_STREQ(type.GetDottedText(), "127.0.0.1");
    EXPECT_EQ(type.Resolve(nullptr), 4);
    EXPECT_EQ(type.Spare(), 0);
}

TEST(AddressType, SetFromAddressTakesOnlyNamedAddresses) {
    AddressType type;
    type.SetFromAddress("127.0.0.1", AF_INET);
    EXPECT_STREQ(type.GetDottedText(), "127.0.0.1");
    ASSERT_NE(type.GetHostEntry(), nullptr);
    EXPECT_EQ(type.GetHostEntry()->name, "localhost");

    // No reverse name: nothing changes.
    type.SetFromAddress("127.0.0.77", AF_INET);
    EXPECT_STREQ(type.GetDottedText(), "127.0.0.1");
    EXPECT_EQ(type.GetHostEntry()->name, "localhost");

    // Texts that are no address change nothing either.
    type.SetFromAddress("not.an.address.at.all", AF_INET);
    type.SetFromAddress(nullptr, AF_INET);
    EXPECT_STREQ(type.GetDottedText(), "127.0.0.1");
}

TEST(AddressType, DatagramSourceKeepsItsAddressWithoutAReverseName) {
    AddressType type;
    // A source address is kept as its number even without a reverse name, and no host entry is
    // made; a text that is not an address is ignored.
    type.SetSourceAddress("127.0.0.77", AF_INET);
    EXPECT_STREQ(type.GetDottedText(), "127.0.0.77");
    EXPECT_EQ(type.GetHostEntry(), nullptr);
    // A source with a reverse name is kept as its number too: no look-up.
    type.SetSourceAddress("127.0.0.1", AF_INET);
    EXPECT_STREQ(type.GetDottedText(), "127.0.0.1");
    EXPECT_EQ(type.GetHostEntry(), nullptr);
    type.SetSourceAddress("garbage", AF_INET);
    EXPECT_STREQ(type.GetDottedText(), "127.0.0.1");
}

TEST(NetAddr, ResolvesOnConstructionAndCompares) {
    NetAddr empty;
    EXPECT_STREQ(empty.GetHost(), "");
    EXPECT_STREQ(empty.GetAddressType()->GetDottedText(), "");
    EXPECT_EQ(empty.GetAddressKind(), 0);

    NetAddr local("localhost");
    EXPECT_STREQ(local.GetHost(), "localhost");
    EXPECT_STREQ(local.GetAddressType()->GetDottedText(), "127.0.0.1");

    NetAddr own(ShortName().c_str());
    // The own short name resolves to loopback, so it is the same address as localhost and compares
    // equal.
    EXPECT_EQ(local.IsSame(own), 1);
    EXPECT_EQ(local.Compare(own), 0);

    NetAddr two("127.0.0.2");
    EXPECT_EQ(local.IsSame(two), 0);
    EXPECT_LT(local.Compare(two), 0);
    EXPECT_GT(two.Compare(local), 0);

    // Two unresolved addresses are the same.
    NetAddr u1(kUnknown), u2("another-unknown.invalid");
    EXPECT_STREQ(u1.GetAddressType()->GetDottedText(), "");
    EXPECT_EQ(u1.IsSame(u2), 1);
    EXPECT_EQ(u1.Compare(u2), 0);
    // An unresolved address has empty text, so it also matches a default-constructed one.
    EXPECT_EQ(u1.IsSame(empty), 1);
}

TEST(NetAddr, CopyAndAssignResolveAfresh) {
    NetAddr local("localhost");
    NetAddr copy(local);
    EXPECT_STREQ(copy.GetHost(), "localhost");
    EXPECT_STREQ(copy.GetAddressType()->GetDottedText(), "127.0.0.1");
    // The copy resolves again into its own AddressType instead of sharing the source's.
    EXPECT_NE(copy.GetAddressType(), local.GetAddressType());

    NetAddr target("127.0.0.2");
    target = local;
    EXPECT_STREQ(target.GetHost(), "localhost");
    EXPECT_STREQ(target.GetAddressType()->GetDottedText(), "127.0.0.1");
    target = target; // self-assignment keeps the address
    EXPECT_STREQ(target.GetAddressType()->GetDottedText(), "127.0.0.1");
}

TEST(NetAddr, SetHostAlwaysAnswers0AndNeverKeepsOldAddress) {
    NetAddr addr("127.0.0.2");
    EXPECT_EQ(addr.SetHost("localhost"), 0);
    EXPECT_STREQ(addr.GetAddressType()->GetDottedText(), "127.0.0.1");
    EXPECT_EQ(addr.SetHost(kUnknown), 0);
    EXPECT_STREQ(addr.GetHost(), kUnknown);
    EXPECT_STREQ(addr.GetAddressType()->GetDottedText(), "");

    // A name longer than 127 characters is not cut to some other name.
    std::string longName(128, 'a');
    EXPECT_EQ(addr.SetHost(longName.c_str()), 0);
    // A 128-character name gives an empty host and no address, while 127 characters are kept
    // whole; the constructor applies the same limit.
    EXPECT_STREQ(addr.GetHost(), "");
    EXPECT_STREQ(addr.GetAddressType()->GetDottedText(), "");
    std::string longest(127, 'a');
    EXPECT_EQ(addr.SetHost(longest.c_str()), 0);
    EXPECT_EQ(std::string(addr.GetHost()), longest);
    NetAddr tooLong(longName.c_str());
    EXPECT_STREQ(tooLong.GetHost(), "");
}

namespace {

// The smallest stream: what a transport gets from the base.
class BareStream : public Stream {
public:
    BareStream() = default;
    explicit BareStream(const NetAddr& a) : Stream(a) {}
    int Initialize() override { return 0; }
    // Open and Close only flip the base's closed flag, which is all the Stream test watches.
    int Open() override { SetClosed(0); return 0; }
    int Write(const char*) override { return 0; }
    int Read(char*, int* length, int) override { *length = 0; return 0; }
    int Close() override { SetClosed(1); return 0; }
};

} // namespace

TEST(Stream, StartsClosedAndHasNoDescriptor) {
    BareStream plain;
    BareStream addressed{NetAddr("localhost")};
    for (BareStream* s : {&plain, &addressed}) {
        EXPECT_EQ(s->IsClosed(), 1);
        // No descriptor exists before a transport makes one, so the base reports -5.
        EXPECT_EQ(s->GetFd(), -5);
        EXPECT_EQ(s->SpareA(), 0);
        EXPECT_EQ(s->SpareB(), 0);
        EXPECT_EQ(s->SpareC(), s);
        EXPECT_EQ(s->SpareD(), s);
        EXPECT_EQ(s->ClassId(), 72);
        s->Open();
        EXPECT_EQ(s->IsClosed(), 0);
        s->Close();
        EXPECT_EQ(s->IsClosed(), 1);
    }
    EXPECT_STREQ(addressed.GetAddressType()->GetDottedText(), "127.0.0.1");
}

TEST(Port, EqualWhenAddressesAreSame) {
    BareStream a{NetAddr("localhost")}, b{NetAddr(ShortName().c_str())}, c{NetAddr("127.0.0.2")};
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(&c));
    EXPECT_FALSE(a.IsEqual(nullptr));
    NetAddr notAPort("localhost");
    // IsEqual refuses a null pointer and an object that is a NetAddr but not a stream, even when
    // its address matches.
    EXPECT_FALSE(a.IsEqual(&notAPort));
}
