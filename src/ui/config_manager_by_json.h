#pragma once

#include <map>
#include <string>
#include <vector>

namespace cubefill {

// One entry of a key/value file.
struct KeyValueNode {
    std::string Key;
    std::string Value;
};

// A key/value file: {"ConfigInfo": [{"Key": "...", "Value": "..."}, ...]}.
struct KeyValueInfo {
    std::vector<KeyValueNode> ConfigInfo;
};

// Reads a key/value file from the built-in resources folder. A missing or malformed file, or a key
// given twice, is logged and leaves the table empty.
class ConfigManagerByJson {
  public:
    explicit ConfigManagerByJson(const std::string& path);

    const std::map<std::string, std::string>& AppSetting() const { return mAppSetting; }
    int GetAppSettingMaxNumber() const { return static_cast<int>(mAppSetting.size()); }

  private:
    void InitAndAnalysisJson(const std::string& path);

    std::map<std::string, std::string> mAppSetting;
};

}  // namespace cubefill
