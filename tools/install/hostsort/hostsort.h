// hostsort: asks the system who it is (uname), writes that into
// "machine_def" in the working directory and makes an empty file named after
// the operating-system type, so an installation script can tell the system by
// the presence of a file.
#pragma once

#include <cstddef>
#include <string>
#include <sys/utsname.h>

// Room for one upper-cased field of ProcessSystemInfo.
constexpr size_t kSystemFieldSize = 68;

// Writes "machine_def" (mode 0444): the system-information line when that
// text is not empty, then the five uname fields. Like the indicator, it is
// made afresh and renamed into place: the working directory may be one that
// others can write, and a name planted there is replaced, never written
// through. 0; 1 after a perror() text when the file cannot be made, written
// or given its mode.
int MakeMachineDefFile(const struct utsname& name, const char* sysinfo);

// Copies sysname, release and version into the three buffers
// (kSystemFieldSize bytes each) and upper-cases them and sysinfo in place.
void ProcessSystemInfo(const struct utsname& name, char* sysname, char* release, char* version,
                       char* sysinfo);

// The type name for the upper-cased texts: "LINUX", "SCO", ... or
// "OS_UNKNOWN".
std::string DetermineOSType(const char* sysname, const char* release, const char* version,
                            const char* sysinfo);

// Makes the empty indicator file with mode 0444 in place of whatever held
// the name. 0; 1 after a perror() text when it cannot be made or given its
// mode.
int MakeSystemIndicator(const char* name);

// The whole program: 0 when both files were written, else 1.
int RunHostsort();
