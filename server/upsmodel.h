// The simulated UPS behind the stand-in server: the values the client reads,
// a status that scripts and the client's commands change, the event and
// data logs, and the users, pager services and configurable events.
#pragma once

#include "comm/request/transact.h"
#include "server/eventtable.h"
#include "server/objecttable.h"
#include "server/serverlog.h"

#include <ctime>
#include <map>
#include <string>

// Status flags as the client reads them in item 210.
namespace upsflag {
enum : int {
    OnBattery = 0x1,
    LowBattery = 0x2,
    Liftara = 0x4,
    Calibrating = 0x8,
    ReplaceBattery = 0x10,
    SelfTest = 0x20,
    AlarmTest = 0x80,
    Overloaded = 0x100,
    Abnormal = 0x200,
    ShuttingDown = 0x400,
    MaintenanceBypass = 0x800,
    ModuleBypass = 0x1000,
    SupplyBypass = 0x2000,
    Simulating = 0x4000,
};
} // namespace upsflag

// Link states of item 207.
namespace linkstate {
enum : int { UpsLost = 301, Connected = 302, UpsLostToo = 337, ServerLost = 381, PortReset = 383 };
} // namespace linkstate

class UpsModel {
public:
    // Items the model answers itself rather than from its value table.
    enum : int {
        LastTestDate = 39,
        TestResult = 41,
        LinkState = 207,
        StatusFlags = 210,
        ServerHost = 2001,
        UpsPortName = 2020,
        UpsPortChoices = 2021,
        ServerTime = 2026,
        DataLogPage = 4005,
        DataLogViewClosed = 4006,
        DataLogErase = 4301,
        EventLogPage = 5005,
        EventLogViewClosed = 5006,
        LastEventsText = 5007,
        EventLogErase = 5313,
        PagerServiceList = 6010,
        UsersObject = 6101,
        ModemPortName = 9018,
        ModemPortChoices = 9019,
        EventList = 10001,
        UserList = 10003,
        PagerServicesObject = 10032,
    };
    // How long the UPS's own tests run, in seconds of the clock seam.
    static constexpr int kSelfTestSeconds = 10;
    static constexpr int kSimulationSeconds = 10;
    static constexpr int kLightsTestSeconds = 5;
    static constexpr int kLastEvents = 5;
    // Most item values kept: a Set of a new code past it is refused (100).
    static constexpr size_t kMaxValues = 2000;

    UpsModel();

    // The value of an item for a Get; `request` is the value the client
    // sent (the first line of a log page). 0, 9 for an item the model does
    // not know, 112 for a bad page number.
    int Get(int code, const char* request, std::string& value);
    // A Set: stores a setting or carries out a command. 0; 7 for a port
    // that is not among the choices; 9 for an item that cannot be set (a
    // reading among them); 46 for a command the UPS cannot carry out in its
    // state; 112 for a value the item does not take or one too long to store.
    int Set(int code, const char* value);
    // Object queries (kind 8) and changes (kind 9) on 6101, 10032 and
    // 20000 + n: the item's attributes are filled or applied.
    int QueryObject(TransactionItem* item);
    int ChangeObject(TransactionItem* item);

    // Scriptable state.
    enum class State { OnLine, OnBattery, LowBattery, SelfTest, Calibration };
    void SetState(State state);
    // 0, or 112 for a value that is no link state.
    int SetLinkState(int state);
    void SetFlags(int flags) { flags_ = flags; }
    int GetFlags();
    // Stores a value as the UPS reports it (no command is run); 112 for a
    // text GCIP cannot carry or one longer than the item's bound.
    int SetValue(int code, const std::string& value);
    // A line in the event log, with the model's time stamp and id column.
    void AddEvent(const std::string& text);
    // A line in the data log: the given text, or (empty) a sample of the
    // current readings.
    void AddDataLine(const std::string& text);

    // The display name that discovery announces with the model (attribute 78).
    static constexpr const char* kModelName = "Tower 1400 VA";
    // A self-test date as the UPS reports it: "%2lu/%2lu/%4lu", local time.
    static std::string TestDate(time_t when);

    // Ends the tests whose time is up (and logs their end).
    void Advance();
    // Counts every change of the event log (a line added, an erase), so the
    // server can tell its clients each one.
    unsigned long EventLogVersion() const { return eventLogVersion_; }

    ServerLog& EventLog() { return eventLog_; }
    ServerLog& DataLog() { return dataLog_; }
    ObjectTable& Users() { return users_; }
    ObjectTable& Services() { return services_; }
    EventTable& Events() { return events_; }

private:
    int RunCommand(int code, const std::string& value);
    bool IsReadOnly(int code) const;
    std::string Condition(int code);
    std::string Stamp(const char* format) const;
    std::string Value(int code) const;

    std::map<int, std::string> values_;
    int flags_ = 0;
    int link_ = linkstate::Connected;
    time_t selfTestEnds_ = 0;
    time_t simulationEnds_ = 0;
    time_t lightsTestEnds_ = 0;
    int nextEventId_ = 1;
    unsigned long eventLogVersion_ = 0;
    ServerLog eventLog_;
    ServerLog dataLog_;
    ObjectTable users_;
    ObjectTable services_;
    EventTable events_;
};
