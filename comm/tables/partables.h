// The descriptor tables of the GCIP protocol and of the smart serial
// protocol, both made from one list of rows: the two describe the same UPS
// items with the same classes and command letters and differ in time-outs,
// polled flags, a few write modes and the items only one of them knows.
#pragma once

#include "comm/engine/pollparam.h"

#include <memory>
#include <vector>

using PollParamList = std::vector<std::unique_ptr<PollParam>>;

class ParameterTables {
public:
    // Without the key TimeoutFactor of section Ups, and in place of a factor
    // that is no finite number above 0 and at most kMaxTimeoutFactor.
    static constexpr float kDefaultTimeoutFactor = 5.0f;
    static constexpr float kMaxTimeoutFactor = 1000.0f;
    // Slots the smart builder empties first: the simple-signalling table
    // left descriptors of its own classes there.
    static constexpr int kSmartClearedSlots[] = {202, 201, 406, 404, 401};
    static constexpr int kGcipCount = 84;
    static constexpr int kSmartCount = 69;

    // One descriptor per row of the GCIP columns, with their fixed time-outs.
    static PollParamList MakeGcipDescriptors();
    // One descriptor per row of the smart columns; each time-out is the
    // row's base value times the factor, truncated (item 106 keeps 50).
    static PollParamList MakeSmartDescriptors(float factor);

    // The factor from the configuration (section "Ups", key "TimeoutFactor"),
    // read once by whoever builds a smart table.
    static float ReadTimeoutFactor();
    // The factor a text gives: atof's reading when it is sane, else 5.0.
    static float FactorFromText(const char* text);
    // The factor itself when finite, above 0 and at most 1000, else 5.0, so
    // the conversion of every time-out to int stays defined.
    static float SaneTimeoutFactor(double factor);
};
