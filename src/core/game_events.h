#pragma once

// Every event the game sends, with its payload. The names on the bus are kept exactly as they are (the
// statistics and the stored names know them by these strings); the C++ names drop the "Event_" some of
// them carry. Broadcast and listen only through these declarations (core/event.h).

#include <string>

#include "core/common_tools.h"
#include "core/event.h"

namespace cubefill::events {

// Loading progress, 0 upward; loading ends once it reaches 1. LoadingController, every frame while the
// bar runs; the loading panel listens.
inline constexpr Event<float> UpdateLoadingPrg{"Event_UpdateLoadingPrg"};

// The board is built and its falling blocks hidden (GameManager::InitLevelData); the board panel listens.
inline constexpr Event<> PreStartGame{"Event_PreStartGame"};

// The level id and the level's wave count, when a level model is made (LevelModel::Init); the board panel
// lays out its wave marks.
inline constexpr Event<int, int> SetDefultLevelPrg{"SetDefultLevelPrg"};

// The wave now dealt, from 0 (GameManager::LoadWave); the board panel marks it.
inline constexpr Event<int> UpdateLevelPrg{"UpdateLevelPrg"};

// A wave is complete (GameManager::NextWave); the board panel shows praise.
inline constexpr Event<> ShowPraise{"Event_ShowPraise"};

// The guide hand on level 1, from a world position to another (FirstLevelGuide); the board panel shows it.
inline constexpr Event<Vector3, Vector3> ShowGuide_1{"ShowGuide_1"};

// The second wrong drop of a level (BlockItem::Reset); the board panel points the hand at the hint.
inline constexpr Event<> ShowGuide_2{"ShowGuide_2"};

// The guide hand goes away: a level loads, a drag starts, a hint or a skip is used.
inline constexpr Event<> CloseGuide{"CloseGuide"};

// A touch began outside the settings buttons (TouchManager); the board panel folds its settings away.
inline constexpr Event<> OnFoldSettingEvent{"OnFoldSettingEvent"};

// A page button of the level-complete screen: true for the left one. The showcase stand turns the page.
inline constexpr Event<bool> OnPage{"OnPage"};

// The level's map or catalogue row cannot be read, with the reason (GameManager); the HUD offers the next
// level.
inline constexpr Event<std::string> LevelLoadFailed{"Event_LevelLoadFailed"};

// The settings store started to refuse saves (GameRoot); the HUD says so.
inline constexpr Event<> SaveFailed{"Event_SaveFailed"};

}  // namespace cubefill::events
