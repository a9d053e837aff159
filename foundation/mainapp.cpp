/*
 * Builds the application base: the configuration manager loads "pelorin.ini" from the product
 * directory, and an error logger is created. When that file is missing, the status is set and a
 * message is logged. The destructor deletes the three owned managers and clears gTimerManager.
 */
#include "foundation/mainapp.h"

#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/globals.h"
#include "foundation/timermgr.h"

#include <cstdlib>

namespace {
const char kDefaultProductDirectory[] = "/usr/lib/pelorin";
}

std::string MainApplication::ProductDirectory() {
    const char* dir = getenv("PELORN");
    // An empty PELORN counts as unset, so the path never becomes "/pelorin.ini" at the root.
    return dir && *dir ? dir : kDefaultProductDirectory;
}

MainApplication::MainApplication() {
    std::string path = ProductDirectory() + "/pelorin.ini";
    configManager_ = new IniConfigManager(path.c_str());
    // The logger is created before the status check because the missing-file message goes through
    // it.
    errorLogger_ = new ErrorLogger(this);
    if (configManager_->GetStatus() == rc::FileMissing) {
        SetStatus(rc::FileMissing);
        std::string text = "Pelorin exiting.  Cannot find configuration file: " + path;
        errorLogger_->LogError(text.c_str(), "mainapp", __LINE__, 0);
    }
}

MainApplication::~MainApplication() {
    delete configManager_;
    configManager_ = nullptr;
    delete errorLogger_;
    errorLogger_ = nullptr;
    delete timerManager_;
    timerManager_ = nullptr;
    // The global is cleared whether or not it pointed at this manager's timer.
    gTimerManager = nullptr;
}
