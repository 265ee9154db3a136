/*
 * Splits an Id into a group of 16 and a place within it, and derives the figures from those.
 */
#include "difficulty_curve.h"

#include <algorithm>

LevelDifficulty DifficultyFor(int id) {
    LevelDifficulty d;
    const int group = std::max(0, id / 16);
    const int place = std::max(0, id % 16);
    const int step = group >= 4 ? group - 4 : 0;  // 0 for levels 65-80, 5 for 145-160
    d.breather = place % 4 == 3;
    d.size = std::min(21, 18 + (step + 1) / 2 + place / 4);
    d.minBlock = 4 + step / 3;
    d.maxBlock = 8 + step / 2 + (place >= 8 ? 1 : 0);
    d.waveCount = 4 + (step >= 3 ? 1 : 0);
    if (d.breather) {
        // Applied after the cap: Id 79 drops from 21 to 18.
        d.size = std::max(9, d.size - 3);
        d.maxBlock -= 2;
        d.waveCount = 3;
    }
    return d;
}
