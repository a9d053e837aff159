// What both ends of the pipe rendezvous agree on: pipe names in the product's
// temporary directory, the two lock files (relative to the working
// directory), the handshake texts and the waits.
#pragma once

#include <string>

namespace fifonames {

constexpr const char* kDataListen = "pub_dlisten";
constexpr const char* kAlertListen = "pub_alisten";
constexpr const char* kDataFifo = "d_fifo";
constexpr const char* kAlertFifo = "a_fifo";
constexpr const char* kDataClient = "d_client";
constexpr const char* kAlertClient = "a_client";
constexpr const char* kInitLock = "./.init_fifo";
constexpr const char* kConnectLock = "./.fifo_connect";
constexpr const char* kServerGreeting = "SERVER_CONNECTED";
constexpr const char* kClientGreeting = "CLIENT_CONNECTED";

constexpr int kPipeMode = 0666;
constexpr int kDirectoryMode = 0744;
constexpr int kHandshakeSize = 80;         // bytes of one handshake or path read
constexpr int kHandshakeTimeoutMs = 5000;  // each greeting read
constexpr int kListenTimeoutMs = 2500;     // the server's read of an announced path
constexpr int kLockTests = 5;              // one-second waits for a lock to go

// The temporary directory, created (0744) when it is named and missing.
// 0, or the result of GetPelornTmpDirectory.
int PrepareTmpDirectory(std::string* dir);
// "<dir>/<name>".
std::string PipePath(const std::string& dir, const char* name);
// "<dir>/<name>.<pid>".
std::string ClientPipePath(const std::string& dir, const char* name, long pid);
// The text of a pipe read: the bytes up to the first NUL (or all length
// bytes when there is none); never reads past length.
std::string TextOf(const char* buffer, int length);

} // namespace fifonames
