// Discovery answers as they arrive from the network: at most 255 bytes,
// terminated, decoded and checked field by field.
#include "comm/discovery/binderyloop.h"
#include "comm/discovery/unixclientbindery.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static UnixClientBindery bindery;
    static UnixClientBinderyLoop loop(&bindery);
    char buffer[256] = {};
    std::memcpy(buffer, data, size < sizeof buffer - 1 ? size : sizeof buffer - 1);
    UnixClientBinderyLoop::AnswerText answer;
    if (loop.ReadAnswer(buffer, &answer) == 0) {
        // Fields keep within their widths and the display text its buffer.
        if (answer.host.size() > UnixClientBinderyLoop::kHostMax || answer.salt.size() > UnixClientBinderyLoop::kSaltMax ||
            answer.display.size() > 255)
            __builtin_trap();
    }
    return 0;
}
