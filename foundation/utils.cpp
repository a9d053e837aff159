/*
 * Process-level helpers: directory, user and password lookups from the environment and the system
 * databases, guarded opening and writing of a pid file, text and number conversions, day and time
 * conversions, and System, which starts a program detached through a double fork. Most failures
 * come back as -1 with errno set, or as an rc code. Texts handed to callers are malloc'd copies
 * that the caller frees.
 */
#include "foundation/utils.h"

#include "foundation/cdefine.h"
#include "foundation/clock.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <shadow.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kDefaultProductDir[] = "/usr/lib/pelorin";
const char kProductUser[] = "pelorn";

// Exit statuses of a child of System that never reached its program.
const int kDropFailedStatus = 126;
const int kExecFailedStatus = 127;

struct DayName {
    const char* name;
    int number;
};

// The null entry ends the table. Entries are in day order, so an index from 0 to 6 equals the day
// number.
const DayName kDays[] = {
    {"Sunday", 0},   {"Monday", 1}, {"Tuesday", 2},  {"Wednesday", 3},
    {"Thursday", 4}, {"Friday", 5}, {"Saturday", 6}, {nullptr, 0},
};

// snprintf that refuses rather than cuts: 0, or rc::WriteFailed with "" left
// in out when the text does not fit.
int BoundedPrint(char* out, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int BoundedPrint(char* out, size_t size, const char* format, ...) {
    if (!out) return rc::NullArgument;
    if (size == 0) return rc::WriteFailed;
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(out, size, format, ap);
    va_end(ap);
    // vsnprintf returns the full length it wanted, so an n equal to size means the terminator did
    // not fit: with size 8, an eight-character text is refused.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return rc::WriteFailed;
    }
    return rc::Ok;
}

// text must not be null. The caller frees the copy, which is null when malloc fails.
char* MallocCopy(const char* text) {
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (copy) memcpy(copy, text, n);
    return copy;
}

} // namespace

// Directories, users, files ------------------------------------------------

const char* getPelornDirectory() {
    // An environment setting overrides the built-in directory.
    const char* dir = getenv("PELORN");
    return dir ? dir : kDefaultProductDir;
}

int GetPelornTmpDirectory(char* buffer, size_t size) {
    if (!buffer || size == 0) return rc::NullArgument;
    const char* tmp = getenv("TMPDIR");
    // TMPDIR wins; otherwise the .tmp subdirectory of the product directory is used. A result that
    // does not fit leaves an empty buffer and an error.
    if (tmp) return BoundedPrint(buffer, size, "%s", tmp);
    return BoundedPrint(buffer, size, "%s/.tmp", getPelornDirectory());
}

int GetPelornUid() {
    struct passwd* pw = getpwnam(kProductUser);
    // -1 when the user is unknown.
    return pw ? static_cast<int>(pw->pw_uid) : -1;
}

int MakeDirectory(const char* path, int mode) {
    int result;
    // A null path fails as the call would, with EFAULT, and still prints the message.
    if (!path) {
        errno = EFAULT;
        result = -1;
    } else {
        result = mkdir(path, static_cast<mode_t>(mode));
    }
    if (result != 0) perror("mkdir failure");
    return result;
}

int DirectoryExists(const char* path) {
    if (!path) return 0;
    DIR* dir = opendir(path);
    // Only a path that opens as a directory counts; any failure, permissions included, gives 0.
    if (!dir) return 0;
    closedir(dir);
    return 1;
}

int ChangeFileOwner(const char* path, int uid, int gid) {
    int result;
    if (!path) {
        errno = EFAULT;
        result = -1;
    } else {
        result = chown(path, static_cast<uid_t>(uid), static_cast<gid_t>(gid));
    }
    if (result != 0) perror("chown failed");
    return result;
}

int Remove(const char* path) {
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    return remove(path);
}

OwnFile OpenOwnFile(const char* path, int mode, int* fd) {
    *fd = -1;
    if (!path) {
        errno = EFAULT;
        return OwnFile::Failed;
    }
    // Close-on-exec: a started program has no business with the file. Never
    // through a link, and only a plain file of our own with no other name:
    // the directory may be one that others can write.
    int opened = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      static_cast<mode_t>(mode));
    // O_NOFOLLOW makes open fail with ELOOP on a symbolic link, and that case is reported as
    // Refused rather than as a plain failure.
    if (opened < 0) return errno == ELOOP ? OwnFile::Refused : OwnFile::Failed;
    struct stat st;
    // The check runs on the opened descriptor, so it describes the file actually held, whatever
    // the path names later.
    bool ours = fstat(opened, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
    if (ours && st.st_nlink == 1) {
        *fd = opened;
        return OwnFile::Opened;
    }
    close(opened);
    // A link count of 0 means the name was removed after the open.
    return ours && st.st_nlink == 0 ? OwnFile::Unnamed : OwnFile::Refused;
}

int OpenPidFile(const char* path) {
    int fd = -1;
    switch (OpenOwnFile(path, 0644, &fd)) {
    case OwnFile::Opened:
        return fd;
    case OwnFile::Failed:
        perror("Error opening pid file ");
        return -1;
    case OwnFile::Refused:
    case OwnFile::Unnamed:
        // Refused and Unnamed share the message below and leave errno as EPERM.
        break;
    }
    fprintf(stderr,
            "Error opening pid file %s: refused, it is not a plain file of this user's "
            "(a link, or another user's file); remove it and start again\n",
            path);
    errno = EPERM;
    return -1;
}

int systFtruncate(int* fd, int) {
    if (!fd) {
        errno = EBADF;
        return -1;
    }
    return ftruncate(*fd, 0);
}

int WritePidFile(int* fd, int pid) {
    // The old content goes first, so a shorter pid leaves no digits of the previous one behind.
    if (systFtruncate(fd, 0) != 0) return -1;
    char text[kItoaSize + 1];
    int len = snprintf(text, sizeof text, "%d\n", pid);
    // Back to the start: after the truncation the old offset would leave a
    // hole of NULs in front of the pid.
    if (lseek(*fd, 0, SEEK_SET) < 0) {
        perror("error writing pid file ");
        return -1;
    }
    // Writes until all len bytes are out: a short write continues from where it stopped, and an
    // interrupted one is retried.
    for (int done = 0; done < len;) {
        ssize_t n = write(*fd, text + done, static_cast<size_t>(len - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A zero-byte write sets errno to EIO so that perror has a cause to print.
            if (n == 0) errno = EIO;
            perror("error writing pid file ");
            return -1;
        }
        done += static_cast<int>(n);
    }
    return 0;
}

int getShadowPassword(const char* user, char** out) {
    if (out) *out = nullptr;
    if (!user || !out) return -1;
    struct spwd* sp = getspnam(user);
    int result = -1;
    // Returns 1 with a malloc'd copy that the caller frees. A missing entry or a failed copy gives
    // -1 with *out left null.
    if (sp && sp->sp_pwdp) {
        *out = MallocCopy(sp->sp_pwdp);
        if (*out) result = 1;
    }
    endspent();
    return result;
}

int getPassword(const char* user, char** out) {
    if (out) *out = nullptr;
    if (!user || !out) return -1;
    struct passwd* pw = getpwnam(user);
    // Same contract as getShadowPassword, taken from the passwd database.
    if (!pw || !pw->pw_passwd) return -1;
    *out = MallocCopy(pw->pw_passwd);
    return *out ? 1 : -1;
}

// Numbers and texts ------------------------------------------------------

char* itoa(int value, char* buf, size_t size, int base) {
    if (base != 10) {
        // Any base but 10 ends the whole process.
        printf("WARNING: UNIX itoa assumes base 10\n");
        exit(-1);
    }
    if (buf && size > 0) snprintf(buf, size, "%d", value);
    return buf;
}

char* itoa(int value, char* buf, int base) {
    // buf must hold at least kItoaSize bytes.
    return itoa(value, buf, kItoaSize, base);
}

char* ltoa(long value, char* buf, size_t size, int base) {
    if (base != 10) {
        printf("Qor DEBUG: UNIX ltoa assumes base 10\n");
        exit(-1);
    }
    if (buf && size > 0) snprintf(buf, size, "%ld", value);
    return buf;
}

char* ltoa(long value, char* buf, int base) {
    return ltoa(value, buf, kLtoaSize, base);
}

char* strupr(char* text) {
    if (!text) return text;
    // toupper takes an unsigned char value, hence the cast for bytes above 127.
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return text;
}

int strcmpi(const char* a, const char* b) {
    return strcasecmp(a, b);
}

int strnicmp(const char* a, const char* b, size_t n) {
    return strncasecmp(a, b, n);
}

int UtilHexCharToInt(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Any other character gives 0, the same as '0'.
    return 0;
}

int UtilHexStringToInt(const char* text) {
    if (!text) return 0;
    return static_cast<int>(strtoul(text, nullptr, 16));
}

void UtilStoreString(char*& p, const char* text) {
    if (!text) {
        free(p);
        p = nullptr;
        return;
    }
    if (p == text) return;
    // Reuses the old block when the new text fits in it, with memmove in case text lies inside p.
    if (p && strlen(p) >= strlen(text)) {
        memmove(p, text, strlen(text) + 1);
        return;
    }
    free(p);
    p = MallocCopy(text);
}

char* clip_string(int headLen, char* buffer, int bufferLen) {
    if (!buffer || headLen < 0 || bufferLen < 0) return nullptr;
    // The head is zero-filled, so it is terminated however little is copied; the caller frees it.
    char* head = static_cast<char*>(calloc(static_cast<size_t>(headLen) + 1, 1));
    if (!head) return nullptr;
    // Never read past the caller's buffer, even for a head longer than it.
    int copied = headLen < bufferLen ? headLen : bufferLen;
    memcpy(head, buffer, static_cast<size_t>(copied));
    if (headLen < bufferLen) {
        int rest = bufferLen - headLen - 1;
        // Example: headLen 3 and bufferLen 7 move 7 - 3 - 1 = 3 bytes from offset 3 to the front
        // of buffer.
        if (rest > 0) memmove(buffer, buffer + headLen, static_cast<size_t>(rest));
    }
    return head;
}

bool IsIPString(const char* text) {
    // What sscanf("%d.%d.%d.%d") accepts, without its undefined behaviour on
    // numbers out of range: each number may follow blanks and carry a sign.
    if (!text) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < 4; ++i) {
        while (isspace(*p))
            ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!isdigit(*p)) return false;
        while (isdigit(*p))
            ++p;
        if (i < 3) {
            if (*p != '.') return false;
            ++p;
        }
    }
    return true;
}

char* CopyString(char* dst, size_t size, const char* src) {
    if (!dst || size == 0) return dst;
    if (!src) src = "";
    // Cuts src to size - 1 characters; a null src gives an empty text.
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
    return dst;
}

// Time ---------------------------------------------------------------------

int UtilDayToDayOfWeek(const char* name) {
    if (!name) return 0;
    for (const DayName* d = kDays; d->name; ++d) {
        if (strcasecmp(d->name, name) == 0) return d->number;
    }
    // An unknown name gives 0, the same as Sunday.
    return 0;
}

const char* UtilDayOfWeekToDay(int day) {
    // An out-of-range number gives an empty text, never null.
    if (day < 0 || day > 6) return "";
    return kDays[day].name;
}

int UtilTime12to24(const char* text, char* out, size_t size) {
    if (!text || !out) return rc::NullArgument;
    // Parts as strtok would cut them: the hour up to the first ":" (leading
    // colons skipped), then blank-separated minute and day-half words.
    const std::string s(text);
    const size_t end = s.size();
    size_t i = 0;
    while (i < end && s[i] == ':')
        ++i;
    if (i == end) return rc::BadReply;
    size_t start = i;
    while (i < end && s[i] != ':')
        ++i;
    std::string hour = s.substr(start, i - start);
    std::string minute, half;
    bool hasHalf = false;
    auto nextWord = [&](std::string& word) {
        if (i >= end) return false;
        ++i; // the delimiter that ended the previous part
        while (i < end && s[i] == ' ')
            ++i;
        if (i >= end) return false;
        size_t b = i;
        while (i < end && s[i] != ' ')
            ++i;
        word = s.substr(b, i - b);
        return true;
    };
    // The day-half is looked for only after a minute was found.
    if (nextWord(minute)) hasHalf = nextWord(half);
    // The parts are held in 32-byte fields.
    if (hour.size() > 31) hour.resize(31);
    if (minute.size() > 31) minute.resize(31);

    // Without a day-half the parts are joined unchanged: "9:15" gives "9:15".
    if (!hasHalf) return BoundedPrint(out, size, "%s:%s", hour.c_str(), minute.c_str());
    // strtoll reads the leading digits only and gives 0 when there are none; the clamp keeps the
    // hour in int range.
    long long h = strtoll(hour.c_str(), nullptr, 10);
    if (h > INT_MAX) h = INT_MAX;
    if (h < INT_MIN) h = INT_MIN;
    if (half[0] == 'p' || half[0] == 'P') {
        // Example: "11:30 pm" gives 23:30, "12:30 pm" stays 12:30 and "12:05 am" becomes 0:05. Any
        // half not starting with p counts as morning.
        if (h != 12) h += 12;
    } else if (h == 12) {
        h = 0;
    }
    return BoundedPrint(out, size, "%lld:%s", h, minute.c_str());
}

void FormatTimeStruct(long ms, struct timeval* tv) {
    if (!tv) return;
    tv->tv_sec = static_cast<time_t>(ms / 1000);
    // Example: 1500 ms gives 1 s and 500000 µs. A negative count gives both parts negative,
    // because integer division truncates.
    tv->tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
}

long MilliToMicro(long ms) {
    return ms * 1000;
}

void Wait(long ms) {
    ClockSleepMs(ms);
}

int GetSystemTimeString(char* buffer, size_t size) {
    if (!buffer) return rc::NullArgument;
    return BoundedPrint(buffer, size, "%lld", static_cast<long long>(ClockNow()));
}

// Processes ------------------------------------------------------------------

namespace {

// Filled before fork: whether to switch user, whether that user was found, and the user's ids.
struct Drop {
    bool wanted = false;
    bool known = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs in the grandchild after fork: only async-signal-safe calls.
[[noreturn]] void RunProgram(const Drop& drop, const char* const* argv) {
    if (drop.wanted) {
        bool ok = drop.known;
        if (!ok) errno = ESRCH;
        // A privileged caller also leaves its groups behind.
        if (ok && geteuid() == 0) ok = setgroups(1, &drop.gid) == 0 && setgid(drop.gid) == 0;
        // The real and effective ids are both read back, so a partial switch counts as a failure.
        if (ok) ok = setuid(drop.uid) == 0 && getuid() == drop.uid && geteuid() == drop.uid;
        if (!ok) {
            perror("setuid error");
            _exit(kDropFailedStatus);
        }
    }
    // execvp searches PATH for argv[0] and returns only on failure.
    execvp(argv[0], const_cast<char* const*>(argv));
    perror("execvp error ");
    _exit(kExecFailedStatus);
}

} // namespace

int System(int permission, const char* program, ...) {
    if (!program) {
        errno = EINVAL;
        return -1;
    }
    // Room for the program, kSystemMaxArgs arguments and the closing null.
    const char* argv[kSystemMaxArgs + 2];
    int argc = 0;
    argv[argc++] = program;
    va_list ap;
    va_start(ap, program);
    for (const char* arg; (arg = va_arg(ap, const char*)) != nullptr;) {
        // More than kSystemMaxArgs arguments fail with E2BIG before anything starts.
        if (argc > kSystemMaxArgs) {
            va_end(ap);
            errno = E2BIG;
            return -1;
        }
        argv[argc++] = arg;
    }
    va_end(ap);
    argv[argc] = nullptr;

    // Everything the child needs is looked up before fork: after it, only
    // async-signal-safe calls are sound.
    Drop drop;
    if (permission == RunAsProduct) {
        drop.wanted = true;
        // An unknown product user leaves known false, so the grandchild exits with status 126
        // instead of running as the caller.
        if (struct passwd* pw = getpwnam(kProductUser)) {
            drop.known = true;
            drop.uid = pw->pw_uid;
            drop.gid = pw->pw_gid;
        }
    }

    // Double fork: the middle child starts the program and ends at once, so
    // it is reaped here and the program is adopted by init, which reaps it.
    // The middle child reports the program's pid through the pipe.
    int fds[2];
    // Both pipe ends close on exec, so the started program inherits neither.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t middle = fork();
    if (middle < 0) {
        int saved = errno;
        close(fds[0]);
        close(fds[1]);
        errno = saved;
        return -1;
    }
    if (middle == 0) {
        close(fds[0]);
        pid_t pid = fork();
        if (pid == 0) RunProgram(drop, argv);
        int err = errno;
        ssize_t w;
        do {
            w = write(fds[1], &pid, sizeof pid);
        } while (w < 0 && errno == EINTR);
        // When the second fork failed, its errno is written after the -1 pid.
        if (pid < 0) {
            do {
                w = write(fds[1], &err, sizeof err);
            } while (w < 0 && errno == EINTR);
        }
        _exit(0);
    }
    close(fds[1]);
    pid_t pid = -1;
    int err = 0;
    size_t got = 0;
    char* into = reinterpret_cast<char*>(&pid);
    while (got < sizeof pid) {
        ssize_t n = read(fds[0], into + got, sizeof pid - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Fewer bytes than a pid mean the middle child ended without reporting, which is returned as
    // ECHILD.
    if (got != sizeof pid) {
        pid = -1;
        err = ECHILD;
    } else if (pid < 0) {
        ssize_t n;
        do {
            n = read(fds[0], &err, sizeof err);
        } while (n < 0 && errno == EINTR);
        // A missing errno after a failed fork is reported as EAGAIN.
        if (n != static_cast<ssize_t>(sizeof err)) err = EAGAIN;
    }
    close(fds[0]);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (pid < 0) {
        errno = err;
        return -1;
    }
    // The pid belongs to the grandchild, which this process does not wait for.
    return static_cast<int>(pid);
}
