/*
 * Storage for the four process-wide instance pointers, each starting null.
 */
#include "foundation/globals.h"

IniConfigManager* gConfigManager = nullptr;
ErrorLogger* gErrorLogger = nullptr;
TimerManager* gTimerManager = nullptr;
ProcessManager* gProcessManager = nullptr;
