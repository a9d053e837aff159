/*
 * Simulates a UPS and its server for clients, keeping every plain item as text in a code-to-value
 * map seeded from kValues, plus an event log, a data log, user and pager-service object tables and
 * three timed activities. Get, Set, GetFlags, QueryObject, ChangeObject and SetState each call
 * Advance first, so any test or simulation whose end moment has passed is finished before the
 * request is seen. Get answers computed items (link state, flags, conditions, time, host, log text
 * and pages, lists) before falling back to the map. Set sends command codes to RunCommand and
 * handles log, list and port items itself; any other writable code goes through SetValue. AddEvent
 * numbers and stamps each event line and bumps eventLogVersion_, as erasing the event log does.
 */
#include "server/upsmodel.h"

#include "comm/protocols/gcip.h"
#include "foundation/clock.h"
#include "foundation/errlogger.h"
#include "foundation/utils.h"
#include "server/valuerules.h"

#include <cstdio>
#include <cstdlib>

namespace {

// What the simulated UPS and its server report before anything changes: a
// smart tower of 1400 VA for 230 V mains. Its firmware text (item 4) reads as
// the UPS does: the model letter "A", a later revision "W" (above "P"), and
// "I" for the international 230 V range, so the client finds the model name,
// the later family and the 180-280 V utility scale from it. Item 5 is the
// nominal battery voltage of a 24 V pack, from which the battery voltage
// graph takes its scale; its low and high marks (42, 43) frame the float
// charge of such a pack. Its environment monitor watches four contacts
// (1014-1025: state, name, watched), none of them watched yet.
struct ValueRow {
    int code;
    const char* value;
};
// clang-format off
const ValueRow kValues[] = {
    {1, "001"}, {2, "000"}, {3, "353"}, {4, "AWI"}, {5, "024"}, {6, "100.0"}, {8, "0"},
    {9, "2700"}, {11, "27.60"}, {12, "032.4"}, {13, "50.00"}, {14, "230.0"}, {15, "232.0"},
    {16, "228.0"}, {17, "230.0"}, {18, "045.0"}, {21, "UPS_IDEN"}, {22, "PL0123456789"},
    {23, "01/15/24"}, {24, "01/15/24"}, {25, "253"}, {26, "208"}, {27, "15"}, {28, "230"},
    {29, "H"}, {30, "02"}, {31, "0"}, {32, "180"}, {33, "000"}, {34, "00"}, {35, "336"},
    {36, "Monday"}, {37, "02:00 AM"}, {38, "Daily"}, {41, "313"}, {42, "22.00"},
    {43, "28.80"}, {63, "060.0"},
    {82, "220,225,230,240"}, {83, "253,264,271,280"}, {84, "196,188,208,204"},
    {85, "00,15,50,90"}, {86, "H,M,L"}, {87, "1,2,3"}, {88, "0,T,L,N"},
    {89, "020,180,300,600"}, {90, "000,060,180,300"},
    {99, "Sunday"}, {100, "02:00 AM"}, {101, "0"}, {102, "No"}, {105, "Yes"}, {119, "YES"}, {120, "YES"},
    {211, "316"}, {214, "360"},
    {1001, "24.50"}, {1002, "045.0"}, {1003, "10"}, {1004, "40"}, {1005, "10"}, {1006, "90"},
    {1007, "00"}, {1010, "No"}, {1011, "No"}, {1012, "No"}, {1013, "No"},
    {1014, "Open"}, {1015, "Open"}, {1016, "Open"}, {1017, "Open"}, {1018, ""}, {1019, ""}, {1020, ""},
    {1021, ""}, {1022, "No"}, {1023, "No"}, {1024, "No"}, {1025, "No"}, {1028, "4Ax"}, {1101, "YES"},
    {2020, "/dev/ttyS0"}, {2021, "/dev/ttyS0,/dev/ttyS1"}, {2022, "SMART"}, {2027, "YES"},
    {2028, "1"}, {2029, "1,2,3,4,5,6,7"}, {2030, "0"}, {2031, "0"},
    {4001, "pelorin.dat"}, {4002, "50000"}, {4003, "600"}, {4004, "Yes"},
    {5002, "pelorin.log"}, {5003, "50000"}, {5004, "Yes"},
    {8001, "120"}, {8008, "Monday"}, {8009, "11:00 PM"}, {8010, "No"}, {8011, "11:00 PM"}, {8012, "No"},
    {8013, "Friday"}, {8014, "07:00 AM"}, {8016, "07:00 AM"}, {8020, "1"},
    {9001, "ATZ"}, {9011, "1"}, {9012, "0"}, {9013, "0"}, {9014, "Tone"}, {9016, "2400"},
    {9018, "/dev/ttyS1"}, {9019, "/dev/ttyS0,/dev/ttyS1"},
};
// clang-format on

const ObjectTable::Layout kUsers = {UpsModel::UsersObject, 6001, 6011, 6000, 6099, ""};
const ObjectTable::Layout kServices = {UpsModel::PagerServicesObject, 10030, 10031, 10030, 10035, "no"};

// Readings sampled into a data log line, in the viewer's column order after
// date and time: Max V, Min V, Out V, Batt V, Freq, Load %, Cap %, Temp, and
// the run time (kept in seconds, logged in minutes: "Run min").
const int kRunTime = 9;
// With the kValues defaults a sampled line ends
// ",232.0,228.0,230.0,27.60,50.00,045.0,100.0,032.4,45": item 9 holds "2700" seconds, which
// AddDataLine logs as 2700 / 60 = 45 minutes.
const int kDataColumns[] = {15, 16, 17, 11, 13, 18, 6, 12, kRunTime};

// Accepts only 1 to 10 decimal digits: the p - text > 9 test rejects an eleventh digit, so v
// cannot overflow long long before the int range check. "2147483648" is refused there; null, "", a
// sign or a space are refused too, and leading zeros are accepted.
bool ReadPageNumber(const char* text, int* out) {
    if (!text || !*text) return false;
    long long v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || p - text > 9) return false;
        v = v * 10 + (*p - '0');
    }
    if (v > 2147483647LL) return false;
    *out = static_cast<int>(v);
    return true;
}

// Compares each comma-separated piece exactly. Because the loop runs while start <= size, an empty
// last piece is also tried. So "" matches the list "" or one ending in a comma. "/dev/ttyS1" in
// "/dev/ttyS0,/dev/ttyS1" fails on the first piece, then start = 11 and the rest matches.
bool InList(const std::string& list, const std::string& item) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (list.compare(start, comma - start, item) == 0) return true;
        start = comma + 1;
    }
    return false;
}

} // namespace

// The map is filled from kValues first, so the test date written next replaces its fixed entry.
// The "root" user is added only after the users table has been built from its layout and pairs.
UpsModel::UpsModel()
    : users_(kUsers, {{6002, "Yes"}, {6004, "No"}, {6008, "No"}}),
      services_(kServices, {{10033, "0"}, {10034, "0"}, {10035, ""}}) {
    for (const ValueRow& r : kValues) values_[r.code] = r.value;
    // The UPS tests itself when it is turned on.
    values_[LastTestDate] = TestDate(ClockNow());
    users_.Add("root");
}

// %2lu pads with spaces, not zeros: March 5 of 2024 becomes " 3/ 5/2024".
std::string UpsModel::TestDate(time_t when) {
    struct tm local;
    localtime_r(&when, &local);
    char date[32];
    snprintf(date, sizeof date, "%2lu/%2lu/%4lu", static_cast<unsigned long>(local.tm_mon + 1),
             static_cast<unsigned long>(local.tm_mday), static_cast<unsigned long>(local.tm_year + 1900));
    return date;
}

// An absent code and one set to "" (such as 1018) both read as an empty string here.
std::string UpsModel::Value(int code) const {
    auto v = values_.find(code);
    return v == values_.end() ? std::string() : v->second;
}

// strftime returns 0 when the result does not fit in 64 bytes, and the stamp is then empty.
std::string UpsModel::Stamp(const char* format) const {
    time_t now = ClockNow();
    struct tm local;
    localtime_r(&now, &local);
    char text[64];
    size_t n = strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// An end moment of 0 means the activity is not running. Ending a self test writes its result and
// date and logs it, ending a simulation clears both Simulating and OnBattery, and ending the
// lights test logs nothing.
void UpsModel::Advance() {
    time_t now = ClockNow();
    if (selfTestEnds_ && now >= selfTestEnds_) {
        selfTestEnds_ = 0;
        flags_ &= ~upsflag::SelfTest;
        values_[TestResult] = "313";
        values_[LastTestDate] = TestDate(now);
        AddEvent("Self test passed");
    }
    if (simulationEnds_ && now >= simulationEnds_) {
        simulationEnds_ = 0;
        flags_ &= ~(upsflag::Simulating | upsflag::OnBattery);
        AddEvent("Simulated power failure ended");
    }
    if (lightsTestEnds_ && now >= lightsTestEnds_) {
        lightsTestEnds_ = 0;
        flags_ &= ~upsflag::AlarmTest;
    }
}

int UpsModel::GetFlags() {
    Advance();
    return flags_;
}

// The condition items as the client's own parsers would have turned the
// status into them.
std::string UpsModel::Condition(int code) {
    int f = GetFlags();
    switch (code) {
    case 201: return f & upsflag::LowBattery ? "307" : "308";
    case 202: return f & upsflag::OnBattery ? "311" : "312";
    case 203: return f & upsflag::Liftara ? "305" : "306";
    case 205: return f & upsflag::Overloaded ? "303" : "304";
    case 206: return f & upsflag::ReplaceBattery ? "318" : "319";
    case 209: return f & upsflag::Calibrating ? "322" : "351";
    case 213: return f & upsflag::ShuttingDown ? "326" : "327";
    }
    return std::string();
}

int UpsModel::Get(int code, const char* request, std::string& value) {
    Advance();
    value.clear();
    switch (code) {
    case LinkState: value = std::to_string(link_); return rc::Ok;
    case StatusFlags: value = std::to_string(flags_); return rc::Ok;
    // These codes are computed from the flags on each call, so an entry for them in values_ would
    // never be read.
    case 201: case 202: case 203: case 205: case 206: case 209: case 213:
        value = Condition(code);
        return rc::Ok;
    // Written as the client's time pane is sized for ("99/99/99  99:99").
    case ServerTime: value = Stamp("%m/%d/%y  %H:%M"); return rc::Ok;
    case ServerHost: {
        char host[256];
        if (GetShortHostName(host, sizeof host) != rc::Ok) return rc::NotAvailable;
        value = host;
        return rc::Ok;
    }
    case LastEventsText: {
        // Newest first: the client's pane shows the first two lines.
        int last = eventLog_.Count() > kLastEvents ? eventLog_.Count() - kLastEvents : 0;
        for (int i = eventLog_.Count() - 1; i >= last; --i) value += eventLog_.Line(i) + "\n";
        return rc::Ok;
    }
    case DataLogPage:
    case EventLogPage: {
        int first;
        // The request text carries the first line wanted; anything ReadPageNumber refuses gives
        // InvalidValue and no page.
        if (!ReadPageNumber(request, &first)) return rc::InvalidValue;
        value = (code == DataLogPage ? dataLog_ : eventLog_).Page(first);
        return rc::Ok;
    }
    case UserList: value = users_.List(); return rc::Ok;
    case PagerServiceList: value = services_.List(); return rc::Ok;
    case EventList: value = events_.List(); return rc::Ok;
    }
    auto v = values_.find(code);
    if (v == values_.end()) return rc::UnknownItem;
    value = v->second;
    return rc::Ok;
}

// Set checks this only after its own switch, so the list items handled there stay writable. The
// test result, the test date and both port choice lists are refused to clients.
bool UpsModel::IsReadOnly(int code) const {
    switch (code) {
    case LinkState: case StatusFlags: case 201: case 202: case 203: case 205: case 206: case 209: case 213:
    case ServerTime: case ServerHost: case LastEventsText: case DataLogPage: case EventLogPage: case EventList:
    case TestResult: case LastTestDate: case UpsPortChoices: case ModemPortChoices:
        return true;
    }
    return false;
}

// now is read once. Each timed command stores now plus its length as its end, and Advance later
// compares against it. A request that clashes with the current flags answers NotAvailable and
// changes nothing, so a second simulation cannot push out the end of one already running.
int UpsModel::RunCommand(int code, const std::string& value) {
    time_t now = ClockNow();
    switch (code) {
    case 402: // lights test
        flags_ |= upsflag::AlarmTest;
        lightsTestEnds_ = now + kLightsTestSeconds;
        AddEvent("Lights test");
        return rc::Ok;
    case 405: // simulated power failure
        if (flags_ & (upsflag::OnBattery | upsflag::Simulating)) return rc::NotAvailable;
        flags_ |= upsflag::Simulating | upsflag::OnBattery;
        simulationEnds_ = now + kSimulationSeconds;
        AddEvent("Simulated power failure started");
        return rc::Ok;
    case 408: // run-time calibration
        // Only the values "410" (start) and "411" (cancel) are taken; any other gives
        // InvalidValue.
        if (value == "410") {
            if (flags_ & (upsflag::OnBattery | upsflag::Calibrating)) return rc::NotAvailable;
            flags_ |= upsflag::Calibrating;
            AddEvent("Run time calibration started");
            return rc::Ok;
        }
        if (value == "411") {
            if (!(flags_ & upsflag::Calibrating)) return rc::NotAvailable;
            flags_ &= ~upsflag::Calibrating;
            AddEvent("Run time calibration cancelled");
            return rc::Ok;
        }
        return rc::InvalidValue;
    case 409: // self test
        if (flags_ & (upsflag::OnBattery | upsflag::SelfTest)) return rc::NotAvailable;
        flags_ |= upsflag::SelfTest;
        selfTestEnds_ = now + kSelfTestSeconds;
        AddEvent("Self test started");
        return rc::Ok;
    case 220: // bypass
        if (value == "388") {
            if (flags_ & 0x3045) return rc::NotAvailable;
            flags_ |= upsflag::MaintenanceBypass;
            AddEvent("UPS on bypass");
            return rc::Ok;
        }
        if (value == "389") {
            if (!(flags_ & upsflag::MaintenanceBypass)) return rc::NotAvailable;
            flags_ &= ~upsflag::MaintenanceBypass;
            AddEvent("UPS off bypass");
            return rc::Ok;
        }
        return rc::InvalidValue;
    case 413:
        AddEvent("Self test schedule changed");
        return rc::Ok;
    case 8401: // server shutdown
        // "8402" sets ShuttingDown even when it is already set; "8403" needs it set.
        if (value == "8402") {
            flags_ |= upsflag::ShuttingDown;
            AddEvent("Server shutdown started");
            return rc::Ok;
        }
        if (value == "8403") {
            if (!(flags_ & upsflag::ShuttingDown)) return rc::NotAvailable;
            flags_ &= ~upsflag::ShuttingDown;
            AddEvent("Server shutdown cancelled");
            return rc::Ok;
        }
        return rc::InvalidValue;
    case 8409:
        AddEvent("Shutdown schedule changed");
        return rc::Ok;
    }
    return rc::UnknownItem;
}

int UpsModel::Set(int code, const char* text) {
    Advance();
    // A null text is handled as an empty value.
    std::string value = text ? text : "";
    switch (code) {
    case 402: case 405: case 408: case 409: case 220: case 413: case 8401: case 8409:
        return RunCommand(code, value);
    case DataLogViewClosed:
    case EventLogViewClosed:
        // Only the value "1" closes a view.
        if (value != "1") return rc::InvalidValue;
        (code == DataLogViewClosed ? dataLog_ : eventLog_).CloseView();
        return rc::Ok;
    case DataLogErase:
    case EventLogErase:
        if (!value.empty()) return rc::InvalidValue;
        (code == DataLogErase ? dataLog_ : eventLog_).Erase();
        // The data log keeps no version, so only erasing the event log bumps one.
        if (code == EventLogErase) ++eventLogVersion_;
        return rc::Ok;
    case UserList: return users_.SetList(value);
    case PagerServiceList: return services_.SetList(value);
    case UpsPortName:
    case ModemPortName:
        // The name must be one of the matching choices list; otherwise OpenFailed is answered and
        // the old name stays.
        if (!InList(Value(code == UpsPortName ? UpsPortChoices : ModemPortChoices), value)) return rc::OpenFailed;
        values_[code] = value;
        return rc::Ok;
    }
    // A reading is the UPS's to report: a client that sets one would make
    // every window that watches it show what the client wrote.
    if (IsReadOnly(code) || ValueRules::Gcip().IsReading(code)) return rc::UnknownItem;
    return SetValue(code, value);
}

int UpsModel::QueryObject(TransactionItem* item) {
    Advance();
    int code = item->GetCode();
    if (code == UsersObject) return users_.Query(item);
    if (code == PagerServicesObject) return services_.Query(item);
    // Event objects are queried against the users table, so they see its current users.
    if (events_.IsEventObject(code)) return events_.Query(item, users_);
    return rc::NotFound;
}

int UpsModel::ChangeObject(TransactionItem* item) {
    Advance();
    int code = item->GetCode();
    if (code == UsersObject) return users_.Change(item);
    if (code == PagerServicesObject) return services_.Change(item);
    if (events_.IsEventObject(code)) return events_.Change(item);
    return rc::NotFound;
}

void UpsModel::SetState(State state) {
    Advance();
    // Scripted states replace the power state and end the UPS's own tests.
    selfTestEnds_ = simulationEnds_ = 0;
    flags_ &= ~(upsflag::OnBattery | upsflag::LowBattery | upsflag::SelfTest | upsflag::Calibrating |
                upsflag::Simulating);
    // The readings follow the power state: on battery the utility input is
    // gone and the pack discharges, below its low mark when it runs low.
    const bool onBattery = state == State::OnBattery || state == State::LowBattery;
    // Self test and calibration states take the online readings of the else branches.
    values_[14] = onBattery ? "000.0" : "230.0";
    values_[11] = state == State::LowBattery ? "21.60" : state == State::OnBattery ? "25.10" : "27.60";
    values_[6] = state == State::LowBattery ? "015.0" : state == State::OnBattery ? "090.0" : "100.0";
    values_[9] = state == State::LowBattery ? "0240" : state == State::OnBattery ? "2400" : "2700";
    switch (state) {
    case State::OnLine: AddEvent("Utility power restored"); break;
    case State::OnBattery:
        flags_ |= upsflag::OnBattery;
        AddEvent("On battery power");
        break;
    case State::LowBattery:
        flags_ |= upsflag::OnBattery | upsflag::LowBattery;
        AddEvent("Low battery");
        break;
    case State::SelfTest:
        flags_ |= upsflag::SelfTest;
        AddEvent("Self test started");
        break;
    case State::Calibration:
        flags_ |= upsflag::Calibrating;
        AddEvent("Run time calibration started");
        break;
    }
}

// Only the five listed states are stored; any other leaves link_ unchanged and gives InvalidValue.
// No Advance is done here.
int UpsModel::SetLinkState(int state) {
    switch (state) {
    case linkstate::UpsLost: case linkstate::Connected: case linkstate::UpsLostToo: case linkstate::ServerLost:
    case linkstate::PortReset:
        link_ = state;
        return rc::Ok;
    }
    return rc::InvalidValue;
}

int UpsModel::SetValue(int code, const std::string& value) {
    if (!GcipProtocol::IsSafeText(value)) return rc::InvalidValue;
    if (value.size() > ValueRules::Gcip().MaxLength(code)) return rc::InvalidValue;
    // The cap counts distinct codes, so an existing code can always be overwritten; only a new one
    // is refused when the map is full.
    if (values_.size() >= kMaxValues && !values_.count(code)) return rc::ListFull;
    values_[code] = value;
    return rc::Ok;
}

void UpsModel::AddEvent(const std::string& text) {
    char id[16];
    // Id 42 becomes "    42 " (six wide plus a space), keeping lines aligned; after 999999 the
    // numbers start again at 0.
    snprintf(id, sizeof id, "%6d ", nextEventId_++ % 1000000);
    eventLog_.Add(id + Stamp("%m/%d/%y %H:%M:%S ") + text);
    ++eventLogVersion_;
}

void UpsModel::AddDataLine(const std::string& text) {
    // A non-empty text is logged as given. An empty one makes a sampled line of date and time
    // followed by the kDataColumns readings.
    if (!text.empty()) {
        dataLog_.Add(text);
        return;
    }
    std::string line = Stamp("%m/%d/%y,%H:%M:%S");
    for (int code : kDataColumns) {
        std::string v = Value(code);
        // atoi gives 0 for a run time that is not a number, so such a line logs 0 minutes.
        if (code == kRunTime) v = std::to_string(std::atoi(v.c_str()) / 60);
        line += "," + v;
    }
    dataLog_.Add(line);
}
