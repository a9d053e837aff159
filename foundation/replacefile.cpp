#include "foundation/replacefile.h"

#include "foundation/cdefine.h"
#include "foundation/clock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kRandomPart = 6; // mkostemp's "XXXXXX"

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a link at path names, resolved to the end; path itself when it is
// no link (or the link leads nowhere that exists yet).
std::string Resolve(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string resolved = real;
    free(real);
    return resolved;
}

} // namespace

FileReplacement::FileReplacement(const std::string& target, Links links, Fallback fallback)
    : target_(links == Links::WriteThrough ? Resolve(target) : target), fallback_(fallback) {
    RemoveStaleTemporaries();
    std::string templ = target_ + kTempMark + std::string(kRandomPart, 'X');
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    // O_CREAT|O_EXCL, as mkostemp opens, never follows a link at the name.
    int fd = mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && fallback_ == Fallback::InPlace) {
        // Gathered in memory, never in a shared temporary directory.
        int error = errno;
        fd = memfd_create("pelorin-rewrite", MFD_CLOEXEC);
        if (fd < 0) errno = error;
        inPlace_ = fd >= 0;
    }
    if (fd < 0) return;
    if (!inPlace_) temp_ = name.data();
    out_ = fdopen(fd, "w+");
    if (!out_) {
        int error = errno;
        close(fd);
        Discard();
        errno = error;
    }
}

FileReplacement::~FileReplacement() {
    Discard();
}

void FileReplacement::Discard() {
    if (out_) fclose(out_);
    out_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

void FileReplacement::RemoveStaleTemporaries() const {
    std::string dir = DirectoryOf(target_);
    std::string prefix = BaseOf(target_) + kTempMark;
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* d = fdopendir(dirFd);
    if (!d) {
        close(dirFd);
        return;
    }
    time_t now = ClockNow();
    while (dirent* e = readdir(d)) {
        if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0 ||
            strlen(e->d_name) != prefix.size() + kRandomPart)
            continue;
        // Only our own plain files that no writer can still be busy with.
        struct stat st;
        if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || now - st.st_mtime < kStaleSeconds)
            continue;
        unlinkat(dirFd, e->d_name, 0);
    }
    closedir(d);
}

int FileReplacement::Commit(mode_t mode, uid_t owner, gid_t group) {
    // Text gathered for an in-place write has no temporary to rename.
    if (!out_ || inPlace_) return rc::WriteFailed;
    int fd = fileno(out_);
    int error = 0;
    if (fflush(out_) != 0 || ferror(out_)) error = errno ? errno : EIO;
    if (!error && (owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
        fchown(fd, owner, group) != 0) {
        // Only root may give a file away; the mode is still kept.
    }
    // After the owner: a change of owner may clear the set-id bits.
    if (!error && fchmod(fd, mode & 07777) != 0) error = errno;
    if (!error && fsync(fd) != 0 && errno != EINVAL) error = errno;
    FILE* out = out_;
    out_ = nullptr;
    if (fclose(out) != 0 && !error) error = errno;
    if (!error && rename(temp_.c_str(), target_.c_str()) != 0) {
        error = errno;
        Discard();
        errno = error;
        return rc::MoveFailed;
    }
    if (error) {
        Discard();
        errno = error;
        return rc::WriteFailed;
    }
    temp_.clear();
    return rc::Ok;
}

int FileReplacement::CommitKeeping(const struct stat& original) {
    if (!out_) return rc::WriteFailed;
    if (!inPlace_) {
        struct stat made;
        int fd = fileno(out_);
        bool kept = fstat(fd, &made) == 0 && made.st_uid == original.st_uid &&
                    made.st_gid == original.st_gid;
        if (!kept) kept = fchown(fd, original.st_uid, original.st_gid) == 0;
        if (kept || fallback_ == Fallback::None)
            return Commit(original.st_mode, original.st_uid, original.st_gid);
        // Renamed over the file, the temporary would give it to this writer.
        inPlace_ = true;
    }
    int result = WriteInPlace(original);
    int error = errno;
    Discard();
    errno = error;
    return result;
}

int FileReplacement::WriteInPlace(const struct stat& original) {
    int error = 0;
    if (fflush(out_) != 0 || ferror(out_)) error = errno ? errno : EIO;
    std::string text;
    struct stat gathered;
    int from = fileno(out_);
    if (!error && fstat(from, &gathered) != 0) error = errno;
    if (!error) {
        text.resize(static_cast<size_t>(gathered.st_size));
        for (size_t done = 0; done < text.size();) {
            ssize_t n = pread(from, &text[done], text.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n == 0 ? EIO : errno;
                break;
            }
            done += static_cast<size_t>(n);
        }
    }
    if (error) {
        errno = error;
        return rc::WriteFailed;
    }

    // The file that was read and nothing else: no link followed, no pipe
    // waited on, nothing put in its place since.
    int fd = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return rc::OpenFailed;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != original.st_dev ||
        st.st_ino != original.st_ino) {
        close(fd);
        errno = ESTALE;
        return rc::OpenFailed;
    }
    size_t length = text.size();
    // A shorter text is first written over the old one padded with empty
    // lines, so the file holds whole lines at every step, then cut.
    if (static_cast<off_t>(length) < st.st_size) text.resize(static_cast<size_t>(st.st_size), '\n');
    // Space first: a full disk then fails before a byte of the old text is gone.
    if (text.size() > static_cast<size_t>(st.st_size) &&
        fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        error = errno;
    for (size_t done = 0; !error && done < text.size();) {
        ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n == 0 ? EIO : errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!error && ftruncate(fd, static_cast<off_t>(length)) != 0) error = errno;
    if (!error && fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (error) {
        errno = error;
        return rc::WriteFailed;
    }
    return rc::Ok;
}

int ReplaceFileWith(const std::string& target, const std::string& text, mode_t mode) {
    int error = 0;
    int result = rc::Ok;
    {
        FileReplacement file(target, FileReplacement::Links::Replace);
        if (!file.Stream()) return rc::OpenFailed;
        if (!text.empty() && fwrite(text.data(), 1, text.size(), file.Stream()) != text.size())
            result = rc::WriteFailed;
        else
            result = file.Commit(mode);
        error = errno;
    }
    errno = error;
    return result;
}
