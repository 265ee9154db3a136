#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cubefill {

// The material table: colour names of the maps to the asset keys of their materials.
class MaterialData {
  public:
    // Colour name to the asset key of its material ("MatPath" in the table's file).
    std::map<std::string, std::string> MatPath;

    // The asset key stored for name, or empty when the table has no such name.
    std::string GetPath(const std::string& name) const;
    // A uniformly drawn value of MatPath (engine random generator). The values are copied once, on the
    // first call that finds something to copy; later additions to MatPath are never drawn. An empty
    // table gives an empty key and a warning.
    std::string GetRandomPath();

    // {"MatPath": {"name": "asset key", ...}}; a missing MatPath leaves the table empty.
    // Throws MapDataError on text that is not JSON or on wrong types.
    // Far above the shipped table of a few KB.
    static constexpr size_t kMaxBytes = 256u << 10;
    static MaterialData FromJson(std::string_view text);
    std::string ToJson(int indent = -1) const;

  private:
    std::vector<std::string> paths;
};

}  // namespace cubefill
