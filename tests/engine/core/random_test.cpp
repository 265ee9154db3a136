/*
 * Checks that reseeding replays the same integer sequence and that integer and float ranges keep
 * their bounds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/random.h"

using namespace engine;

TEST(RandomTest, SeededSequencesRepeatAndRangesHold) {
    Random::Seed(42);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Range(0, 5));
    Random::Seed(42);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 5), first[i]);
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 5) << "the upper bound is exclusive";
    }
    // An empty integer range gives back its lower bound. Unlike the integer form, the float form
    // may return its upper bound.
    EXPECT_EQ(Random::Range(3, 3), 3);
    for (int i = 0; i < 100; ++i) {
        float f = Random::Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
}
