/*
 * Checks RecordLock, which sets and tests fcntl record locks on a file it opens by path or on a
 * descriptor it is given. Opened by path, it writes the file with as many 'a' bytes as asked, and
 * on destruction closes its descriptor and unlinks the file; a wrapped descriptor is left open.
 * Locks never conflict within one process, so conflict cases fork a child through RunInChild,
 * which returns the child's result as its exit status, or through fork with a pipe. The test calls
 * return 0 when the range is free and the holder's pid when it is not; failures return -1 and
 * print an fcntl error.
 */
#include "foundation/rlock.h"
#include "foundation/utils.h"
#include "tests/foundation/forked.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Counts every entry, including . and .. and the descriptor opendir holds, so only the difference
// between two calls means anything; -1 when /proc is not readable.
int OpenDescriptors() {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    while (readdir(d)) ++count;
    closedir(d);
    return count;
}

// Test results a child reports as its exit status.
constexpr int kChildOk = 0, kChildWrongPid = 10, kChildLocked = 11, kChildNotLocked = 12;

TEST_F(ProductDirTest, PathLockCreatesTheFileWithItsBytes) {
    const std::string path = dir.File("lock");
    dir.Write("lock", "old content that is longer");
    // A fixed umask makes the checked mode independent of the environment; it is restored before
    // the second lock.
    mode_t old = umask(022);
    {
        RecordLock lock(path.c_str(), 5);
        // The longer old content is replaced, not overwritten from the front: exactly 5 bytes
        // remain.
        EXPECT_EQ(ReadWholeFile(path), "aaaaa");
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
    umask(old);
    // A second lock on the same path rewrites the file at the new size of 1000 bytes.
    RecordLock bigger(path.c_str(), 1000);
    EXPECT_EQ(ReadWholeFile(path), std::string(1000, 'a'));
}

TEST_F(ProductDirTest, PathLockUnlinksItsFileAndClosesItsDescriptor) {
    const std::string path = dir.File("lock");
    int before = OpenDescriptors();
    {
        RecordLock lock(path.c_str(), 0);
        EXPECT_EQ(access(path.c_str(), F_OK), 0);
        // The lock holds exactly one descriptor, and a size of 0 still creates the file.
        EXPECT_EQ(OpenDescriptors(), before + 1);
        EXPECT_EQ(lock.Write_Lock(0, SEEK_SET, 0), 0);
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(ProductDirTest, WrappedDescriptorStaysOpenAndItsFileStays) {
    const std::string path = dir.File("wrapped");
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    {
        RecordLock lock(fd);
        EXPECT_EQ(lock.Write_Lock(0, SEEK_SET, 0), 0);
    }
    // F_GETFD succeeding shows the descriptor is still open after the wrapper is gone.
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    close(fd);
}

TEST_F(ProductDirTest, FailedOpenLeavesALockThatFailsEveryCall) {
    CaptureStderr();
    // The parent directory does not exist, so open fails; the object is still built and each later
    // call fails on the bad descriptor.
    RecordLock lock(dir.File("no/such/lock").c_str(), 4);
    EXPECT_EQ(GetCapturedStderr(), "Error rlock open failure : No such file or directory\n");
    CaptureStderr();
    EXPECT_EQ(lock.Write_Lock(0, SEEK_SET, 0), -1);
    EXPECT_EQ(lock.IsWriteLock(0, SEEK_SET, 0), -1);
    EXPECT_EQ(lock.IsReadLock(0, SEEK_SET, 0), -1);
    EXPECT_EQ(GetCapturedStderr(), "fcntl error : Bad file descriptor\n"
                                   "fcntl error : Bad file descriptor\n"
                                   "fcntl error : Bad file descriptor\n");
}

// fcntl locks belong to the process, so its own write lock shows as free to its tests, and the
// read lock replaces it over the same range.
TEST_F(ProductDirTest, OwnLocksNeverConflictInsideTheProcess) {
    RecordLock lock(dir.File("lock").c_str(), 0);
    EXPECT_EQ(lock.Write_Lock(0, SEEK_SET, 0), 0);
    EXPECT_EQ(lock.IsWriteLock(0, SEEK_SET, 0), 0);
    EXPECT_EQ(lock.IsReadLock(0, SEEK_SET, 0), 0);
    EXPECT_EQ(lock.Read_Lock(0, SEEK_SET, 0), 0);
    EXPECT_EQ(lock.UnLock(0, SEEK_SET, 0), 0);
}

TEST_F(ProductDirTest, WriteLockHeldByAnotherProcessIsRefusedAndNamesItsHolder) {
    const std::string path = dir.File("lock");
    RecordLock lock(path.c_str(), 0);
    ASSERT_EQ(lock.Write_Lock(0, SEEK_SET, 0), 0);
    const int holder = getpid();
    ChildOptions options;
    options.stderrFile = dir.File("err");
    int status = RunInChild(
        [&] {
            int fd = open(path.c_str(), O_RDWR);
            RecordLock other(fd);
            // Either test conflicts with a write lock, so both name the parent as holder.
            if (other.IsWriteLock(0, SEEK_SET, 0) != holder) return kChildWrongPid;
            if (other.IsReadLock(0, SEEK_SET, 0) != holder) return kChildWrongPid;
            // The non-waiting lock calls fail with -1 and print an fcntl error, checked in the
            // child's stderr file below.
            if (other.Write_Lock(0, SEEK_SET, 0) != -1) return kChildLocked;
            if (other.Read_Lock(0, SEEK_SET, 0) != -1) return kChildLocked;
            return kChildOk;
        },
        options);
    EXPECT_EQ(status, kChildOk);
    std::string err = dir.Read("err");
    EXPECT_EQ(err.rfind("fcntl error : ", 0), 0u) << err;

    // Released, the other process gets it.
    ASSERT_EQ(lock.UnLock(0, SEEK_SET, 0), 0);
    status = RunInChild([&] {
        RecordLock other(open(path.c_str(), O_RDWR));
        if (other.IsWriteLock(0, SEEK_SET, 0) != 0) return kChildLocked;
        return other.Write_Lock(0, SEEK_SET, 0) == 0 ? kChildOk : kChildNotLocked;
    });
    EXPECT_EQ(status, kChildOk);
}

TEST_F(ProductDirTest, ReadLocksAreSharedButKeepWritersOut) {
    const std::string path = dir.File("lock");
    RecordLock lock(path.c_str(), 10);
    ASSERT_EQ(lock.Read_Lock(0, SEEK_SET, 5), 0);
    int status = RunInChild(
        [&] {
            RecordLock other(open(path.c_str(), O_RDWR));
            if (other.IsReadLock(0, SEEK_SET, 5) != 0) return kChildLocked;
            if (other.Read_Lock(0, SEEK_SET, 5) != 0) return kChildNotLocked;
            // Length 0 reaches to the end of the file, so this range overlaps the parent's read
            // lock, whose holder is getppid.
            if (other.IsWriteLock(0, SEEK_SET, 0) != getppid()) return kChildWrongPid;
            if (other.Write_Lock(0, SEEK_SET, 5) != -1) return kChildLocked;
            // Outside the held range a writer is welcome.
            if (other.Write_Lock(5, SEEK_SET, 5) != 0) return kChildNotLocked;
            return kChildOk;
        },
        {false, "/dev/null", ""});
    EXPECT_EQ(status, kChildOk);
}

TEST_F(ProductDirTest, WaitingWriteLockGetsTheLockWhenItIsReleased) {
    const std::string path = dir.File("lock");
    RecordLock lock(path.c_str(), 0);
    ASSERT_EQ(lock.Write_Lock(0, SEEK_SET, 0), 0);
    // The child writes one byte to the pipe once its waiting lock returns; poll's timeout shows
    // whether it blocked.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        RecordLock other(open(path.c_str(), O_RDWR));
        int r = other.WriteW_Lock(0, SEEK_SET, 0);
        char c = r == 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        _exit(0);
    }
    close(ready[1]);
    struct pollfd p{ready[0], POLLIN, 0};
    // No byte within 200 ms means the child is still waiting inside WriteW_Lock.
    EXPECT_EQ(poll(&p, 1, 200), 0) << "the waiting lock did not wait";
    ASSERT_EQ(lock.UnLock(0, SEEK_SET, 0), 0);
    // Once the range is unlocked the child's lock is granted; 10 seconds bounds the wait.
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    close(ready[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The daemon's single-instance check: a pid file write-locked for the life of
// the process, read by a second instance.
TEST_F(ProductDirTest, PidFileLockedByOneProcessNamesItToTheNext) {
    const std::string path = dir.File("linewatchd.pid");
    int fd = OpenPidFile(path.c_str());
    ASSERT_GE(fd, 0);
    RecordLock lock(fd);
    // Whence 0 is SEEK_SET; before the lock is taken the test reports no holder.
    ASSERT_EQ(lock.IsWriteLock(0, 0, 0), 0);
    ASSERT_EQ(WritePidFile(&fd, getpid()), 0);
    ASSERT_EQ(lock.Write_Lock(0, 0, 0), 0);
    const int holder = getpid();
    int status = RunInChild([&] {
        int fd2 = OpenPidFile(path.c_str());
        RecordLock second(fd2);
        // The second instance learns the first one's pid from the lock, not from the file's
        // contents.
        return second.IsWriteLock(0, 0, 0) == holder ? kChildOk : kChildWrongPid;
    });
    EXPECT_EQ(status, kChildOk);
    // WritePidFile leaves the pid and a newline as the whole file.
    EXPECT_EQ(ReadWholeFile(path), std::to_string(holder) + "\n");
    close(fd);
}

} // namespace
