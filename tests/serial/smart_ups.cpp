/*
 * Builds the responder a scripted smart UPS answers with, one reply per character received. A
 * State shared with the returned lambda holds a copy of the script, each parameter's current value
 * index and the last parameter asked, so a later '-' steps that parameter and the next query
 * returns the new value.
 */
#include "tests/serial/smart_ups.h"

#include <memory>

PtyPeer::Responder SmartUps(const SmartUpsScript& script) {
    struct State {
        SmartUpsScript script;
        std::vector<size_t> current;
        int last = -1;
    };
    auto state = std::make_shared<State>();
    state->script = script;
    state->current.assign(script.parameters.size(), 0);
    return [state](char c) -> std::string {
        if (c == 'Y') return "SM\r\n";
        if (c == 'V') return state->script.firmware + "\r\n";
        if (c == '-') {
            // '-' before any parameter letter answers NO and steps nothing.
            if (state->last < 0) return "NO\r\n";
            auto& values = state->script.parameters[static_cast<size_t>(state->last)].second;
            size_t& at = state->current[static_cast<size_t>(state->last)];
            // The index wraps, so after the last value the first comes back.
            at = (at + 1) % values.size();
            return "OK\r\n";
        }
        for (size_t i = 0; i < state->script.parameters.size(); ++i) {
            if (state->script.parameters[i].first == c) {
                state->last = static_cast<int>(i);
                return state->script.parameters[i].second[state->current[i]] + "\r\n";
            }
        }
        return "NA\r\n";
    };
}
