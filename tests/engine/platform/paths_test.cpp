// Where the save folder is when the environment says little or something invalid.
#include "engine/platform/paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or unsets an environment variable for the length of a scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable is changed, as the pointer from getenv may
        // not survive setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was unset is unset again, not left empty. The optional keeps those two
    // states apart.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Not copied, so the name must outlive this object; the string literals used here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PathsTest, TheSaveFolderFollowsTheBaseDirectoryRules) {
    // Drops any folder set earlier in the process, as the one tested here is worked out from the
    // environment.
    engine::Paths::SetSaveFolder("");
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // Built from the account database, so the expected value holds on any machine. The entry is
    // static storage that later lookups may overwrite, hence the copy into a string.
    const std::string accountHome = std::string(account->pw_dir) + "/.local/share/cubefill";
    struct Case {
        const char* what;
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"XDG_DATA_HOME first", "/data/home", "/home/player", "/data/home/cubefill"},
        {"a relative XDG_DATA_HOME is ignored", "relative/place", "/home/player",
         "/home/player/.local/share/cubefill"},
        {"an empty XDG_DATA_HOME is ignored", "", "/home/player", "/home/player/.local/share/cubefill"},
        {"without HOME, the account's home, never the current folder", nullptr, nullptr, accountHome},
        {"a relative HOME is no home either", nullptr, "here", accountHome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null value unsets the variable. Both are restored at the end of each turn, so no case
        // sees the one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        // The folder has to be worked out anew at each call; a value remembered from the first
        // case would fail the second.
        EXPECT_EQ(engine::Paths::SaveFolder(), c.expected);
    }
}

}  // namespace
