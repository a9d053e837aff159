/*
 * Gives a test thread a System V IPC namespace of its own and undoes every change it makes there.
 * The constructor keeps a descriptor on the thread's current namespace, unshares into a new one
 * and compares device and inode of the namespace link before and after; Ok() holds only when they
 * differ. Set reads each setting before writing it and records the old value, and the destructor
 * writes those values back in reverse order, removes every segment when Ok(), then returns the
 * thread to the saved namespace. Get and IpcSettings read /proc/sys/kernel in whatever namespace
 * the calling thread is in.
 */
#include "tests/linewatchd/private_ipc_namespace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The thread's own view: another thread of the test may be elsewhere.
constexpr const char* kOwnIpc = "/proc/thread-self/ns/ipc";

// At most 255 bytes are read, and trailing newlines are dropped, so "4096\n" gives "4096". A file
// that cannot be opened, or reads as empty, gives "".
std::string ReadSetting(const std::string& name) {
    std::string path = "/proc/sys/kernel/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    char text[256];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return "";
    std::string value(text, static_cast<size_t>(n));
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// The value must go in one write; a short write counts as a failure.
bool WriteSetting(const std::string& name, const std::string& value) {
    std::string path = "/proc/sys/kernel/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    close(fd);
    return ok;
}

// SHM_INFO answers the highest index in use, and SHM_STAT turns each index into a segment id;
// unused indexes fail and are skipped. When SHM_INFO fails it returns -1 and the loop does not
// run.
void RemoveEverySegment() {
    struct shm_info info;
    int highest = shmctl(0, SHM_INFO, reinterpret_cast<struct shmid_ds*>(&info));
    for (int index = 0; index <= highest; ++index) {
        struct shmid_ds ds;
        int id = shmctl(index, SHM_STAT, &ds);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
}
} // namespace

PrivateIpcNamespace::PrivateIpcNamespace() {
    struct stat before, after;
    outer_ = open(kOwnIpc, O_RDONLY | O_CLOEXEC);
    if (outer_ < 0 || fstat(outer_, &before) != 0) {
        error_ = std::string("cannot open ") + kOwnIpc + ": " + strerror(errno);
        return;
    }
    // On failure outer_ is closed and set to -1, so the destructor neither removes segments nor
    // calls setns.
    if (unshare(CLONE_NEWIPC) != 0) {
        error_ = std::string("cannot make an IPC namespace: ") + strerror(errno);
        close(outer_);
        outer_ = -1;
        return;
    }
    // A namespace other than the one the thread was in is one made just now
    // by this call, so nothing else lives in it.
    if (stat(kOwnIpc, &after) != 0 ||
        (after.st_dev == before.st_dev && after.st_ino == before.st_ino))
        error_ = "still in the IPC namespace the test came from";
}

PrivateIpcNamespace::~PrivateIpcNamespace() {
    // Reverse order makes a name set twice end at its first value: Set shmmax 200 over 100 records
    // 100, Set 300 then records 200, and restoring writes 200 and then 100.
    for (auto it = changed_.rbegin(); it != changed_.rend(); ++it)
        WriteSetting(it->first, it->second);
    if (outer_ < 0) return;
    // Segments are removed only in a namespace proven to be this object's own, never in the one
    // the test came from.
    if (Ok()) RemoveEverySegment();
    setns(outer_, CLONE_NEWIPC);
    close(outer_);
}

std::string PrivateIpcNamespace::Get(const std::string& name) const {
    return ReadSetting(name);
}

bool PrivateIpcNamespace::Set(const std::string& name, const std::string& value) {
    if (!Ok()) return false;
    std::string old = ReadSetting(name);
    // A setting whose old value cannot be read is left unwritten, since it could not be put back.
    if (old.empty() || !WriteSetting(name, value)) return false;
    changed_.emplace_back(name, old);
    return true;
}

std::string IpcSettings() {
    std::string all;
    for (const char* name :
         {"shmmax", "shmall", "shmmni", "shm_rmid_forced", "msgmax", "msgmnb", "msgmni", "sem"})
        all += std::string(name) + "=" + ReadSetting(name) + "\n";
    return all;
}
