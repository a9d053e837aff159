// The base of the client's application object: finds the product directory,
// loads "pelorin.ini" into the configuration manager and creates the error
// logger; the subclass adds the timer manager.
#pragma once

#include "foundation/updateobj.h"

#include <string>

class ConfigManager;
class ErrorLogger;
class TimerManager;

class MainApplication : public UpdateObj {
public:
    // Status 45 when the configuration file is missing (logged; the process
    // runs on with the key table's defaults).
    MainApplication();
    ~MainApplication() override;

    int Set(int code, const char* value) override = 0;
    int Get(int code, char* out, size_t size) override = 0;
    virtual int Initialize() = 0;
    virtual int Tick() = 0;
    virtual int Shutdown() = 0;
    virtual int SpareA() = 0;
    virtual int SpareB() = 0;

    // PELORN when set and not empty, else "/usr/lib/pelorin".
    static std::string ProductDirectory();

    TimerManager* GetTimerManager() const { return timerManager_; }
    ConfigManager* GetConfigManager() const { return configManager_; }
    ErrorLogger* GetErrorLogger() const { return errorLogger_; }

protected:
    // All three owned; the timer manager is the subclass's to set.
    TimerManager* timerManager_ = nullptr;
    ConfigManager* configManager_ = nullptr;
    ErrorLogger* errorLogger_ = nullptr;
};
