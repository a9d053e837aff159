// The client's resources: menu bar 1031 and dialogs 7 to 31, as a table that
// both backends of the kit read (xvt_res_set_table).
#pragma once

#include "kit/kitres.h"

// Resource ids of the client.
namespace res {
enum : int {
    MenuBar = 1031,
    SelectServer = 7,
    UpsTests = 8,
    PowerFailParam = 9,
    ShutdownSchedule = 10,
    ConfigLog = 11,
    UpsChar = 12,
    ScreenChar = 13,
    UpsComm = 14,
    InitShutdown = 15,
    Gaugel = 16,
    AboutBox = 17,
    EventLog = 18,
    DataLog = 19,
    GetPassword = 20,
    ShutdownParameters = 21,
    EventActions = 22,
    UserNotify = 23,
    Page = 24,
    DuctraShutdown = 25,
    RunCommandFile = 26,
    Users = 27,
    PagerServices = 28,
    SendEMail = 29,
    AdminNotify = 30,
    AIOComm = 31,
};
} // namespace res

// The table; installed with xvt_res_set_table(ClientResources()).
const KIT_RESOURCES* ClientResources();
