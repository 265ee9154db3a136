#pragma once

// How hard a level is meant to be, from its place in the catalogue (Id from 0): the picture's longer
// side, the block sizes the cutting aims at and the blocks dealt a wave. The pictures of levels 1-64 are
// hand-drawn to the curve their rows record; from level 65 on the importer takes these figures.
struct LevelDifficulty {
    int size = 21;     // the picture's longer side in cells, at most
    int minBlock = 4;  // block sizes handed to the block shape generator
    int maxBlock = 8;
    int waveCount = 4;      // DefaultWaveCount
    bool breather = false;  // an easier level after three harder ones
};

// Groups of 16: within a group the pictures grow every four levels and every fourth level is a
// breather (smaller, smaller blocks, fewer a wave); from group to group the sizes, the block sizes and
// the wave size rise.
LevelDifficulty DifficultyFor(int id);
