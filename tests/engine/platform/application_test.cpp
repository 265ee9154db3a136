/*
 * Checks what Application reports about the product, its version, its folders and the network. The
 * folders come from Paths and reachability from an environment variable or a setter, all of it
 * shared by the whole process, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/application.h"
#include "engine/platform/paths.h"

using namespace engine;

TEST(ApplicationTest, NamesTheProductAndItsFolders) {
    EXPECT_EQ(Application::ProductName(), "cubefill");
    EXPECT_FALSE(Application::Version().empty());
    EXPECT_NE(Application::Version(), "0.0.0") << "the build passes the project version";
    Paths::SetSaveFolder("/tmp/cubefill-save");
    Paths::SetDataFolder("/tmp/cubefill-data");
    EXPECT_EQ(Application::PersistentDataPath(), "/tmp/cubefill-save");
    EXPECT_EQ(Application::DataPath(), "/tmp/cubefill-data");
    Paths::SetSaveFolder("");
    Paths::SetDataFolder("");
}

TEST(ApplicationTest, ReachabilityIsASettingThatDefaultsToReachable) {
    // The variable may be set in the shell that runs the tests, so it is cleared before the
    // default is checked.
    unsetenv("CUBEFILL_OFFLINE");
    EXPECT_EQ(Application::GetInternetReachability(), InternetReachability::ReachableViaLocalArea);
    // The answer changes between two calls, so the variable must be read at each call and not just
    // once.
    setenv("CUBEFILL_OFFLINE", "1", 1);
    EXPECT_EQ(Application::GetInternetReachability(), InternetReachability::NotReachable);
    unsetenv("CUBEFILL_OFFLINE");
    // With the variable cleared, only the setter can explain the results from here on.
    Application::SetInternetReachability(InternetReachability::NotReachable);
    EXPECT_EQ(Application::GetInternetReachability(), InternetReachability::NotReachable);
    Application::SetInternetReachability(InternetReachability::ReachableViaCarrier);
    EXPECT_EQ(Application::GetInternetReachability(), InternetReachability::ReachableViaCarrier);
}
