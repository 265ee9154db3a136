#pragma once

#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace cubefill {

// One row of the bundle catalogue as stored: the asset key, its CRC, the bundle holding the asset, the
// asset's name inside it and the bundles that bundle depends on.
class ABBase {
  public:
    std::string Path;
    uint32_t Crc = 0;
    std::string ABName;
    std::string AssetName;
    std::vector<std::string> ABDependance;

    template <class Archive>
    void serialize(Archive& ar) {
        ar(CEREAL_NVP(Path), CEREAL_NVP(Crc), CEREAL_NVP(ABName), CEREAL_NVP(AssetName),
           CEREAL_NVP(ABDependance));
    }
};

// The whole catalogue as stored in the text asset "assetbundleconfig" of the bundle "assetbundleconfig",
// encoded with BinarySerializeOption::ToBinary by the content compiler.
class AssetBundleConfig {
  public:
    std::vector<ABBase> ABList;

    template <class Archive>
    void serialize(Archive& ar) {
        ar(CEREAL_NVP(ABList));
    }
};

}  // namespace cubefill
