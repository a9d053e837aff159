// A System V IPC namespace that a test makes for itself, for the calling
// thread and the programs it starts from now on: kernel settings of IPC
// (kernel.shmmax and the like) are changed only in there, after the test has
// checked that it is in a namespace of its own, and are put back, with every
// segment in it removed, before the thread goes back to the namespace it
// came from. Nothing of the host or of the test binary's namespace changes.
#pragma once

#include <string>
#include <vector>

class PrivateIpcNamespace {
public:
    PrivateIpcNamespace();
    ~PrivateIpcNamespace();
    PrivateIpcNamespace(const PrivateIpcNamespace&) = delete;
    PrivateIpcNamespace& operator=(const PrivateIpcNamespace&) = delete;

    // Whether the thread is in a namespace that it made here; when not,
    // Error() says why and nothing may be changed.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // A setting under /proc/sys/kernel ("shmmax"), read or written in this
    // namespace only; a write is refused unless Ok(). The value read, or "".
    std::string Get(const std::string& name) const;
    bool Set(const std::string& name, const std::string& value);

private:
    int outer_ = -1;
    std::string error_;
    std::vector<std::pair<std::string, std::string>> changed_; // name, first value
};

// The IPC settings of the namespace the caller is in, one "name=value" line
// each: the same before and after any test.
std::string IpcSettings();
