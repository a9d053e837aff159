// Temporary files of the library: made with mkstemp, named "qor..." beside
// the file they will replace.
#pragma once

#include <cstdio>
#include <string>

// Creates and opens (read and write) a new file "<dir>/<prefix>XXXXXX";
// its name goes to nameOut. Null on failure.
FILE* CreateTempFile(const std::string& dir, const char* prefix, std::string& nameOut);

// Copies every byte from in (from its current position) to out; 0, 11 on a
// read error, 10 on a write error.
int CopyStream(FILE* in, FILE* out);

// Flushes, syncs and closes; 0 or 10. The stream is gone either way.
int FinishStream(FILE* out);
