#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace testsupport {

// A fresh folder of the test's own under the temporary folder ($TMPDIR, else /tmp), removed with
// everything in it when the object goes, so a test run leaves the temporary folder as it found it.
// The name is "<prefix>-XXXXXX", made unique by mkdtemp: tests running in parallel never share one.
// Keep() leaves it in place (a failed test's files kept for a look).
class TempFolder {
  public:
    explicit TempFolder(std::string_view prefix = "cubefill") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
        path_ = pattern;
    }
    ~TempFolder() {
        if (kept_) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string String() const { return path_.string(); }
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }
    void Keep() { kept_ = true; }

  private:
    std::filesystem::path path_;
    bool kept_ = false;
};

}  // namespace testsupport
