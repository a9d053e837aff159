// The process-wide single instances. Each publishes itself from its
// constructor (the ProcessManager is put here by the code that creates it);
// a destructor clears its own global, and every user checks for null.
#pragma once

class IniConfigManager;
class ErrorLogger;
class TimerManager;
class ProcessManager;

extern IniConfigManager* gConfigManager;
extern ErrorLogger* gErrorLogger;
extern TimerManager* gTimerManager;
extern ProcessManager* gProcessManager;
