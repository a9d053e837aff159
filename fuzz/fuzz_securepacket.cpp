// Received login packets: splitting any text must stay within it, and a
// message that comes out must build back into a packet of the same message.
#include "comm/packets/qormd5.h"
#include "comm/packets/securepacket.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    SecurePacket packet(text.c_str());
    const char* message = packet.GetMessage();
    const char* digest = packet.GetDigest();
    if (message && digest) {
        QorMD5 md5(message);
        (void)QorMD5::Compare(md5.GetDigest(), digest);
        // A whole digest only: never more bytes than a digest has.
        if (md5.Matches(digest, packet.GetDigestLength()) && packet.GetDigestLength() != QorMD5::DigestSize) std::abort();
        SecurePacket again(message, digest);
        if (again.GetPacket()) {
            if (std::strlen(again.GetPacket()) > SecurePacket::MaxPacket) std::abort();
            SecurePacket back(again.GetPacket());
            if (!back.GetMessage() || std::strcmp(back.GetMessage(), message) != 0) std::abort();
        }
    }
    return 0;
}
