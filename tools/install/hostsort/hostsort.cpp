/*
 * Records what kind of system it runs on. RunHostsort calls uname and writes machine_def from the
 * raw fields. It then copies and upper-cases sysname, release and version and classifies them with
 * ordered matching rules. Last, it makes an empty file named after the resulting type. Both files
 * go through ReplaceFileWith with mode 0444. A failed uname is only reported: the zeroed struct
 * then gives empty fields and still produces both files.
 */
#include "tools/install/hostsort/hostsort.h"

#include "foundation/cdefine.h"
#include "foundation/replacefile.h"
#include "foundation/utils.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kMachineDefFile = "machine_def";
constexpr mode_t kReadOnly = 0444;

bool Exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

} // namespace

int MakeMachineDefFile(const struct utsname& name, const char* sysinfo) {
    std::string text;
    // The system-information line is written only when that text is neither null nor empty.
    if (sysinfo && *sysinfo) text += std::string("sysinfo_string = ") + sysinfo + "\n";
    text += std::string("sysname  = ") + name.sysname + "\n";
    text += std::string("nodename = ") + name.nodename + "\n";
    text += std::string("release  = ") + name.release + "\n";
    text += std::string("version  = ") + name.version + "\n";
    text += std::string("machine  = ") + name.machine + "\n";
    int result = ReplaceFileWith(kMachineDefFile, text, kReadOnly);
    // rc::WriteFailed picks the write message; any other failure code picks the fopen one.
    if (result == rc::Ok) return 0;
    perror(result == rc::WriteFailed ? "sys_def_file write failure "
                                     : "sys_def_file fopen failure ");
    return 1;
}

void ProcessSystemInfo(const struct utsname& name, char* sysname, char* release, char* version,
                       char* sysinfo) {
    // snprintf cuts each field to kSystemFieldSize - 1 characters and always ends it with a NUL,
    // so the buffers stay terminated even for long uname fields.
    snprintf(sysname, kSystemFieldSize, "%s", name.sysname);
    snprintf(release, kSystemFieldSize, "%s", name.release);
    snprintf(version, kSystemFieldSize, "%s", name.version);
    // Upper-casing makes the rules below match whatever case uname reports. For example, "Linux"
    // becomes "LINUX".
    strupr(sysname);
    strupr(release);
    strupr(version);
    strupr(sysinfo);
}

std::string DetermineOSType(const char* sysname, const char* release, const char* version,
                            const char* sysinfo) {
    // The rules are tried in order and the first match wins, so a sysinfo substring overrides
    // sysname. The system-information checks look for substrings; the SUNOS rules also look at the
    // first character of release, so a "5..." release and a "4..." release give different types.
    if (strstr(sysinfo, "OLIVETTI")) return "OLIVETTI";
    if (strstr(sysinfo, "UNISYS")) return "UNISYS";
    if (strstr(sysinfo, "NCR")) return "NCR";
    if (strcmp(sysname, "SUNOS") == 0 && release[0] == '5')
        return Exists("/kernel/drv/asy.conf") ? "SOLARIS2X86" : "SOLARIS2X";
    if (strcmp(sysname, "SUNOS") == 0 && release[0] == '4') return "SUNOS4";
    if (strcmp(sysname, "AIX") == 0) return Exists("/usr/bin/oslevel") ? "AIX324+" : "AIX324-";
    if (strcmp(sysname, "HP-UX") == 0) return "HPUX";
    if (strcmp(sysname, "IRIX") == 0) return "SGI";
    if (strcmp(sysname, "OSF1") == 0) return "ALPHAOSF";
    if (strstr(sysname, "SCO")) return "SCO";
    // strchr accepts a '7' anywhere in version, not only as its first character.
    if (strcmp(sysname, "UNIXWARE") == 0 && strchr(version, '7')) return "UWARE7";
    if (strcmp(sysname, "LINUX") == 0) return "LINUX";
    return "OS_UNKNOWN";
}

int MakeSystemIndicator(const char* name) {
    // The indicator's only content is its name, so it is written empty.
    int result = ReplaceFileWith(name, "", kReadOnly);
    if (result == rc::Ok) return 0;
    perror(result == rc::WriteFailed ? "chmod failure making system indicator "
                                     : "open failure making system indicator ");
    return 1;
}

int RunHostsort() {
    // This platform has no system-information text; the rules that read it
    // see an empty one.
    char sysinfo[kSystemFieldSize] = "";
    struct utsname name;
    // Zeroing means that a failed uname leaves every field an empty string rather than garbage.
    memset(&name, 0, sizeof name);
    if (uname(&name) != 0) perror("uname failure ");
    // machine_def gets the fields in their original case, because ProcessSystemInfo has not run
    // yet.
    int result = MakeMachineDefFile(name, sysinfo);
    char sysname[kSystemFieldSize], release[kSystemFieldSize], version[kSystemFieldSize];
    ProcessSystemInfo(name, sysname, release, version, sysinfo);
    std::string type = DetermineOSType(sysname, release, version, sysinfo);
    // result keeps machine_def's failure, and a failed indicator also makes it 1.
    if (MakeSystemIndicator(type.c_str()) != 0) result = 1;
    return result;
}
