#pragma once

// Asset keys of the board's templates, materials and sounds.
namespace board_keys {

inline constexpr const char* kCube = "Assets_puzzle/Prefabs/Base/fang";
inline constexpr const char* kRoundCube = "Assets_puzzle/Prefabs/Base/fang_QJ";
inline constexpr const char* kFloorPlate = "Assets_puzzle/Prefabs/Base/fang_DZ";
inline constexpr const char* kFloorStud = "Assets_puzzle/Prefabs/Base/fang_YZ";
inline constexpr const char* kWrongMark = "Assets_puzzle/Prefabs/Base/fang_XX";
inline constexpr const char* kHintMaterial = "Assets_puzzle/Models/Materials/Color/fang_tishi";
inline constexpr const char* kBgFolder = "Assets_puzzle/Models/Materials/Bg/";
inline constexpr const char* kMaterialTable = "AssetsPackages/Data/Json/MaterialData.json";
inline constexpr const char* kRightSound = "Assets_puzzle/Wav/zhengque.wav";
inline constexpr const char* kWrongSound = "Assets_puzzle/Wav/cuowu.MP3";

}  // namespace board_keys
