// What another local user does to the daemon, run through setpriv under that
// user's uid:
//   other_user lock PATH posix|ofd [MARKER]
//       opens PATH for reading and takes a read lock on all of it (a process
//       lock, or an open file description lock); with MARKER it opens at
//       once ("opened") but waits for MARKER to exist before it asks for the
//       lock ("waiting"), and then waits for the lock. Prints "locked" and
//       holds it until killed.
//   other_user fill SIZE [root]
//       makes segments of SIZE bytes until the system refuses one; prints
//       how many it made and leaves them. With root, hands each to root as it
//       is made (IPC_SET of the owner's uid to 0), as any creator may: it
//       stays this user's creation.
// Failures print the call and errno's text and end with status 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Fail(const char* what) {
    printf("%s: %s\n", what, strerror(errno));
    return 1;
}

int Lock(const char* path, const std::string& kind, const char* marker) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("open");
    printf("opened\n");
    fflush(stdout);
    struct stat st;
    for (int waited = 0; marker && stat(marker, &st) != 0; waited += 10) {
        if (waited > 60000) return Fail("marker");
        usleep(10000);
    }
    if (marker) {
        printf("waiting\n");
        fflush(stdout);
    }
    struct flock lock;
    memset(&lock, 0, sizeof lock);
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    int cmd = kind == "ofd" ? (marker ? F_OFD_SETLKW : F_OFD_SETLK) : (marker ? F_SETLKW : F_SETLK);
    if (fcntl(fd, cmd, &lock) != 0) return Fail("lock");
    printf("locked\n");
    fflush(stdout);
    for (;;)
        pause();
}

int Fill(size_t size, bool toRoot) {
    int made = 0;
    for (int id; (id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600)) >= 0; ++made) {
        if (!toRoot) continue;
        struct shmid_ds ds;
        if (shmctl(id, IPC_STAT, &ds) != 0) return Fail("shmctl IPC_STAT");
        ds.shm_perm.uid = 0;
        if (shmctl(id, IPC_SET, &ds) != 0) return Fail("shmctl IPC_SET");
    }
    int error = errno;
    printf("made %d\n", made);
    errno = error;
    return Fail("shmget");
}

} // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "lock" && (argc == 4 || argc == 5))
        return Lock(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (what == "fill" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "root")))
        return Fill(strtoul(argv[2], nullptr, 10), argc == 4);
    fprintf(stderr, "usage: other_user lock PATH posix|ofd [MARKER] | fill SIZE [root]\n");
    return 2;
}
