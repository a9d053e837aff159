/*
 * Checks MainApplication through a subclass whose virtual hooks do nothing. Constructing the
 * application reads the configuration from the product directory and publishes its config manager
 * and error logger in the globals. Destroying it deletes a timer manager it was given and leaves
 * the config, logger and timer globals null. A missing configuration file is written to the
 * product directory's pelorin.err while defaults still answer lookups.
 */
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/globals.h"
#include "foundation/mainapp.h"
#include "foundation/timermgr.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Sets the flag it was given when destroyed, so the test can see that the application deletes the
// timer manager it holds.
struct CountingTimerManager : TimerManager {
    explicit CountingTimerManager(bool* deleted) : TimerManager(nullptr), deleted_(deleted) {}
    ~CountingTimerManager() override { *deleted_ = true; }
    int Tick(int) override { return 0; }
    bool* deleted_;
};

class TestApp : public MainApplication {
public:
    int Set(int, const char*) override { return 0; }
    int Get(int, char*, size_t) override { return 0; }
    int Initialize() override { return 0; }
    int Tick() override { return 0; }
    int Shutdown() override { return 0; }
    int SpareA() override { return 0; }
    int SpareB() override { return 0; }
    // Writes the protected member directly, so the application's destructor becomes responsible
    // for deleting the object.
    void AdoptTimerManager(TimerManager* tm) { timerManager_ = tm; }
};

class MainAppTest : public ProductDirTest {};

TEST_F(MainAppTest, AMissingConfigurationIsLoggedAndTheAppRunsOnDefaults) {
    // Fixed clock, so the log's timestamp can be rebuilt exactly below.
    ScopedFakeClock clock(1100000000);
    {
        TestApp app;
        EXPECT_EQ(app.GetStatus(), rc::FileMissing);
        char out[64];
        // With no file read, key 177 is answered from the built-in defaults and marked
        // rc::FromDefault.
        EXPECT_EQ(app.GetConfigManager()->Get(177, out, sizeof out), rc::FromDefault);
        EXPECT_STREQ(out, "5454");
    }
    // The expected stamp is formatted in local time from the same fake time, in the log's date
    // layout.
    time_t t = 1100000000;
    struct tm local;
    localtime_r(&t, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &local);
    EXPECT_EQ(dir.Read("pelorin.err"), std::string("Date     Time     Error\n=======================\n\n") + stamp +
                                           " Pelorin exiting.  Cannot find configuration file: " +
                                           dir.File("pelorin.ini") + "\n");
}

TEST_F(MainAppTest, OwnsTheSingleInstancesAndClearsTheGlobals) {
    // The configuration names another log file, so pelorin.err must stay empty.
    dir.Write("pelorin.ini", "[ErrorLogging]\n ErrorLogName = " + dir.File("app.err") + "\n");
    bool timerDeleted = false;
    {
        TestApp app;
        EXPECT_EQ(app.GetStatus(), 0);
        EXPECT_EQ(static_cast<ConfigManager*>(gConfigManager), app.GetConfigManager());
        EXPECT_EQ(gErrorLogger, app.GetErrorLogger());
        EXPECT_EQ(app.GetTimerManager(), nullptr);
        app.AdoptTimerManager(new CountingTimerManager(&timerDeleted));
        LogErrorText("goes to the configured log", "test", 1, 0);
    }
    EXPECT_TRUE(timerDeleted);
    EXPECT_EQ(gConfigManager, nullptr);
    EXPECT_EQ(gErrorLogger, nullptr);
    EXPECT_EQ(gTimerManager, nullptr);
    EXPECT_NE(dir.Read("app.err").find("goes to the configured log"), std::string::npos);
    EXPECT_EQ(dir.Read("pelorin.err"), "");
}

TEST_F(MainAppTest, ProductDirectoryRule) {
    EXPECT_EQ(MainApplication::ProductDirectory(), dir.Path());
    setenv("PELORN", "", 1);
    // An empty PELORN is treated like an unset one: both give the fixed path.
    EXPECT_EQ(MainApplication::ProductDirectory(), "/usr/lib/pelorin");
    unsetenv("PELORN");
    EXPECT_EQ(MainApplication::ProductDirectory(), "/usr/lib/pelorin");
}

} // namespace
