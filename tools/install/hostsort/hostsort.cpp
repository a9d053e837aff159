#include "tools/install/hostsort/hostsort.h"

#include "foundation/utils.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
    FILE* f = fopen(kMachineDefFile, "w+");
    if (!f) {
        perror("sys_def_file fopen failure ");
        return 1;
    }
    bool written = true;
    if (sysinfo && *sysinfo) written = fprintf(f, "sysinfo_string = %s\n", sysinfo) >= 0 && written;
    written = fprintf(f, "sysname  = %s\n", name.sysname) >= 0 && written;
    written = fprintf(f, "nodename = %s\n", name.nodename) >= 0 && written;
    written = fprintf(f, "release  = %s\n", name.release) >= 0 && written;
    written = fprintf(f, "version  = %s\n", name.version) >= 0 && written;
    written = fprintf(f, "machine  = %s\n", name.machine) >= 0 && written;
    written = fclose(f) == 0 && written;
    if (!written) perror("sys_def_file write failure ");
    if (chmod(kMachineDefFile, kReadOnly) != 0) {
        perror("sys_def_file chmod failure ");
        written = false;
    }
    return written ? 0 : 1;
}

void ProcessSystemInfo(const struct utsname& name, char* sysname, char* release, char* version,
                       char* sysinfo) {
    snprintf(sysname, kSystemFieldSize, "%s", name.sysname);
    snprintf(release, kSystemFieldSize, "%s", name.release);
    snprintf(version, kSystemFieldSize, "%s", name.version);
    strupr(sysname);
    strupr(release);
    strupr(version);
    strupr(sysinfo);
}

std::string DetermineOSType(const char* sysname, const char* release, const char* version,
                            const char* sysinfo) {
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
    if (strcmp(sysname, "UNIXWARE") == 0 && strchr(version, '7')) return "UWARE7";
    if (strcmp(sysname, "LINUX") == 0) return "LINUX";
    return "OS_UNKNOWN";
}

int MakeSystemIndicator(const char* name) {
    int result = 0;
    int fd = open(name, O_WRONLY | O_CREAT, kReadOnly);
    if (fd < 0) {
        perror("open failure making system indicator ");
        result = 1;
    } else if (close(fd) != 0) {
        perror("close failure making system indicator ");
        result = 1;
    }
    // An indicator left from an earlier run gets its mode too.
    if (chmod(name, kReadOnly) != 0) {
        perror("chmod failure making system indicator ");
        result = 1;
    }
    return result;
}

int RunHostsort() {
    // This platform has no system-information text; the rules that read it
    // see an empty one.
    char sysinfo[kSystemFieldSize] = "";
    struct utsname name;
    memset(&name, 0, sizeof name);
    if (uname(&name) != 0) perror("uname failure ");
    int result = MakeMachineDefFile(name, sysinfo);
    char sysname[kSystemFieldSize], release[kSystemFieldSize], version[kSystemFieldSize];
    ProcessSystemInfo(name, sysname, release, version, sysinfo);
    std::string type = DetermineOSType(sysname, release, version, sysinfo);
    if (MakeSystemIndicator(type.c_str()) != 0) result = 1;
    return result;
}
