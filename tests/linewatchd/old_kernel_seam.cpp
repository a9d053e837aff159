// Linked only into linewatchd_e2e, through the linker's --wrap of shmctl,
// never into the installed daemon: with PELORIN_TEST_WITHOUT_SHM_STAT_ANY
// set, shmctl refuses SHM_STAT_ANY as a kernel older than 4.17 does, so the
// daemon's way on such kernels runs here too. Without it every call goes
// straight through.
#include <cerrno>
#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>

extern "C" int __real_shmctl(int id, int cmd, struct shmid_ds* buf);

extern "C" int __wrap_shmctl(int id, int cmd, struct shmid_ds* buf) {
    if (cmd == SHM_STAT_ANY && getenv("PELORIN_TEST_WITHOUT_SHM_STAT_ANY")) {
        errno = EINVAL;
        return -1;
    }
    return __real_shmctl(id, cmd, buf);
}
