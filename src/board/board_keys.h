#pragma once

#include <string>

namespace cubefill {

// Asset keys of the board's templates, materials and sounds, kept as strings: the pools and the cache
// take keys by string, and a key built per call would allocate on every cube.
namespace board_keys {

inline const std::string kCube = "Assets_puzzle/Prefabs/Base/fang";
inline const std::string kRoundCube = "Assets_puzzle/Prefabs/Base/fang_QJ";
inline const std::string kFloorPlate = "Assets_puzzle/Prefabs/Base/fang_DZ";
inline const std::string kFloorStud = "Assets_puzzle/Prefabs/Base/fang_YZ";
inline const std::string kWrongMark = "Assets_puzzle/Prefabs/Base/fang_XX";
inline const std::string kHintMaterial = "Assets_puzzle/Models/Materials/Color/fang_tishi";
inline const std::string kBgFolder = "Assets_puzzle/Models/Materials/Bg/";
inline const std::string kMaterialTable = "AssetsPackages/Data/Json/MaterialData.json";
inline const std::string kRightSound = "Assets_puzzle/Wav/zhengque.wav";
inline const std::string kWrongSound = "Assets_puzzle/Wav/cuowu.MP3";

}  // namespace board_keys

}  // namespace cubefill
