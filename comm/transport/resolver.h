// A host name resolved to a dotted IPv4 address within a bound. The
// system's resolver waits as long as its name servers make it; a client
// that must stay responsive during a power cut (when name servers are often
// the first to go) asks it in a child process and gives up when the time is
// up.
#pragma once

#include <string>

// 0 with the dotted text; 4 for an empty or unknown name; 12 when the bound
// passed first. A dotted address and the own host's short name (which is
// "127.0.0.1") are answered without asking anyone.
int ResolveHostBounded(const char* host, int timeoutMs, std::string* dotted);
