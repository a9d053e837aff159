/*
 * Splits one script line into a command word, an argument word and the remaining tail, and applies
 * it to the model. Each state name maps to one UpsModel state, and link and flags take a lone
 * number. set passes the tail as the value, while event and data pass everything after the
 * command. A blank line or one starting with "#" does nothing; any other line returns
 * InvalidValue.
 */
#include "server/serverscript.h"

#include <cstring>
#include <string>

namespace {

// The next blank-separated word; rest gets what follows its blank.
std::string Word(const std::string& line, std::string* rest) {
    // Leading blanks are skipped, and rest starts just after the one blank that ends the word, so
    // any further blanks stay. For example, "5  a b" gives the word "5" and the rest " a b".
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) {
        rest->clear();
        return std::string();
    }
    size_t end = line.find(' ', start);
    if (end == std::string::npos) {
        rest->clear();
        return line.substr(start);
    }
    *rest = line.substr(end + 1);
    return line.substr(start, end - start);
}

bool Number(const std::string& text, int* out) {
    // At most nine digits keeps the value below 10^9, which fits an int. Signs, blanks and an
    // empty text are refused.
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

} // namespace

int ServerScript::Run(UpsModel& model, const char* text) {
    if (!text) return rc::NullArgument;
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::string rest;
    std::string command = Word(line, &rest);
    if (command.empty() || command[0] == '#') return rc::Ok;
    std::string arg, tail;
    arg = Word(rest, &tail);
    int n;
    if (command == "state" && tail.empty()) {
        if (arg == "online") model.SetState(UpsModel::State::OnLine);
        else if (arg == "onbattery") model.SetState(UpsModel::State::OnBattery);
        else if (arg == "lowbattery") model.SetState(UpsModel::State::LowBattery);
        else if (arg == "selftest") model.SetState(UpsModel::State::SelfTest);
        else if (arg == "calibration") model.SetState(UpsModel::State::Calibration);
        else return rc::InvalidValue;
        return rc::Ok;
    }
    // An empty tail is required, so a line with extra words after the number is invalid.
    if (command == "link" && tail.empty() && Number(arg, &n)) return model.SetLinkState(n);
    if (command == "flags" && tail.empty() && Number(arg, &n)) {
        model.SetFlags(n);
        return rc::Ok;
    }
    if (command == "set" && Number(arg, &n)) return model.SetValue(n, tail);
    // event needs text, but data accepts an empty rest.
    if (command == "event" && !rest.empty()) {
        model.AddEvent(rest);
        return rc::Ok;
    }
    if (command == "data") {
        model.AddDataLine(rest);
        return rc::Ok;
    }
    return rc::InvalidValue;
}
