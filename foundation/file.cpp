/*
 * Wraps one path and the single stream held in stream_. Open refuses while that stream is open,
 * and Close and the destructor release it. CopyTo, CopyToStream and Truncate act on that stream or
 * path. MoveTo renames the file, or copies it through a temporary file next to the target when
 * rename fails.
 */
#include "foundation/file.h"

#include "foundation/tempfile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A null path becomes an empty one; the mode is not kept, because Open takes its own.
File::File(const char* path, const char* /*mode*/) : path_(strdup(path ? path : "")) {}

File::~File() {
    Close();
    free(path_);
}

bool File::IsEqual(const Obj* other) const {
    const File* that = SameKind<File>(this, other);
    return that && strcmp(path_, that->path_) == 0;
}

long long File::GetSize() const {
    struct stat st;
    if (stat(path_, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

int File::SetName(const char* path) {
    if (!path) return rc::NullName;
    char* copy = strdup(path);
    // When the copy cannot be made, the old path stays.
    if (!copy) return rc::NullName;
    free(path_);
    path_ = copy;
    return rc::Ok;
}

FILE* File::Open(const char* mode) {
    if (stream_ || GetStatus() == rc::FileMissing || !mode) return nullptr;
    // The mode is remembered so that Truncate can reopen the stream the same way.
    snprintf(mode_, sizeof mode_, "%s", mode);
    stream_ = fopen(path_, mode_);
    return stream_;
}

void File::CloseIf(FILE* stream) {
    if (stream && stream == stream_) Close();
}

void File::Close() {
    if (stream_) fclose(stream_);
    stream_ = nullptr;
}

int File::CopyToStream(FILE* target, long long offset, const char* prefix) {
    if (!stream_) return rc::ReadFailed;
    if (fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) != 0) return -1;
    if (prefix && fputs(prefix, target) == EOF) return rc::WriteFailed;
    // With offset 0 the whole file is copied; past 0, the copy starts at the next line after the
    // prefix.
    if (offset > 0) {
        // The line holding the byte at offset is cut off whole, however long.
        int c;
        while ((c = getc(stream_)) != EOF && c != '\n') {
        }
    }
    return CopyStream(stream_, target);
}

int File::CopyTo(const char* path, long long offset, const char* prefix) {
    if (!stream_) return rc::ReadFailed;
    if (!path) return rc::OpenFailed;
    FILE* target = fopen(path, "w+");
    if (!target) return rc::OpenFailed;
    int result = CopyToStream(target, offset, prefix);
    // A close failure is reported only when the copy itself succeeded, so the first error wins.
    if (fclose(target) != 0 && result == rc::Ok) result = rc::WriteFailed;
    return result;
}

int File::Truncate() {
    bool wasOpen = stream_ != nullptr;
    Close();
    FILE* f = fopen(path_, "w");
    if (!f) return rc::OpenFailed;
    fclose(f);
    // A stream that was open is reopened with its last mode, now on the emptied file.
    if (wasOpen) stream_ = fopen(path_, mode_);
    return rc::Ok;
}

int File::Remove() {
    Close();
    return remove(path_) == 0 ? rc::Ok : rc::RemoveFailed;
}

namespace {
std::string directoryOf(const char* path) {
    const char* slash = strrchr(path, '/');
    if (!slash) return ".";
    // a/b/c gives a/b, /c gives /, and c gives the current directory.
    if (slash == path) return "/";
    return std::string(path, slash - path);
}
} // namespace

int File::MoveTo(const char* path) {
    if (!path) return rc::MoveFailed;
    Close();
    if (rename(path_, path) == 0) return SetName(path) == rc::Ok ? rc::Ok : rc::MoveFailed;

    // Another file system (or rename refused): copy into a new file beside
    // the target and rename that over it, so the target is never seen
    // truncated or half written.
    FILE* in = fopen(path_, "r");
    if (!in) return rc::MoveFailed;
    std::string tmpName;
    FILE* out = CreateTempFile(directoryOf(path), "qor", tmpName);
    if (!out) {
        fclose(in);
        return rc::MoveFailed;
    }
    struct stat st;
    if (fstat(fileno(in), &st) == 0) {
        // Only the permission bits are copied, not the file type.
        fchmod(fileno(out), st.st_mode & 07777);
        if (fchown(fileno(out), st.st_uid, st.st_gid) != 0) {
            // Only the owner may give a file away; the mode is still kept.
        }
    }
    int result = CopyStream(in, out);
    fclose(in);
    int finish = FinishStream(out);
    // A failure to finish the temporary file counts only when the copy itself went well.
    if (result == rc::Ok) result = finish;
    if (result != rc::Ok || rename(tmpName.c_str(), path) != 0) {
        unlink(tmpName.c_str());
        return rc::MoveFailed;
    }
    // The source is removed only after the target is in place.
    remove(path_);
    return SetName(path) == rc::Ok ? rc::Ok : rc::MoveFailed;
}
