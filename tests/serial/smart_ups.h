// The smart UPS the serial tools' end-to-end runs play on a pseudo-terminal.
#pragma once

#include "tests/support/pty_peer.h"

#include <string>
#include <utility>
#include <vector>

// A smart UPS as the tools meet it: "Y" answers "SM", "V" the firmware text,
// each parameter letter its current value, "-" steps the parameter asked
// last to its next value and answers "OK". Answers end in "\r\n".
struct SmartUpsScript {
    std::string firmware = "VWD";
    // Parameter letter and its values; the first is current.
    std::vector<std::pair<char, std::vector<std::string>>> parameters;
};
PtyPeer::Responder SmartUps(const SmartUpsScript& script);
