// The script language that drives the simulated UPS, one command a line:
//   state online|onbattery|lowbattery|selftest|calibration
//   link 302|301|337|381|383
//   flags <decimal status flags>
//   set <code> <value>          (the rest of the line is the value)
//   event <text>                (a line in the event log)
//   data [<text>]               (a line in the data log; none: a sample)
// Blank lines and lines starting with "#" do nothing.
#pragma once

#include "server/upsmodel.h"

class ServerScript {
public:
    // 0, or 112 for a line that is no command or has a bad argument.
    static int Run(UpsModel& model, const char* line);
};
