// The fair-placement decision for a drop, over every block of every shipped level at every moment of
// play: the blocks are placed home one by one in the order they are dealt, and before each placement
// every block not placed yet is tried on every place of its colours (its home included), as a player
// or the bot could drop it. Reports the median and worst time of one decision and how often the search
// ran out of work (never, on the shipped levels).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench_game.h"
#include "board/placement_solver.h"
#include "leveldata/level_manager.h"
#include "leveldata/level_model.h"

namespace {

struct Level {
    int id = 0;
    PlacementSolver::Problem start;  // every draggable block at its home
};

// The shipped levels as the board sees them: colours told apart by material name.
std::vector<Level> ShippedLevels() {
    BenchGame game("cubefill-placement-bench");
    std::vector<Level> levels;
    const int count = LevelManager::Instance()->LevelCount();
    for (int id = 1; id <= count; ++id) {
        LevelModel model;
        try {
            model.Init(id);
        } catch (const std::exception&) {
            continue;  // the content check reports broken levels
        }
        const MapData& map = model.MapData();
        Level level;
        level.id = id;
        level.start.width = map.Width;
        level.start.height = map.Height;
        level.start.colour.assign(map.Table.size(), 0);
        for (size_t i = 0; i < map.Table.size(); ++i) {
            const int v = map.Table[i];
            if (v < 1 || static_cast<size_t>(v) > map.MaterialName.size()) continue;
            const auto first = std::find(map.MaterialName.begin(), map.MaterialName.end(),
                                         map.MaterialName[static_cast<size_t>(v - 1)]);
            level.start.colour[i] = static_cast<int>(first - map.MaterialName.begin()) + 1;
        }
        for (const Block& block : model.PlayableBlocks()) level.start.pieces.push_back({block.value});
        levels.push_back(std::move(level));
    }
    return levels;
}

void BM_PlacementDecisionEveryMoment(benchmark::State& state) {
    const std::vector<Level> levels = ShippedLevels();
    std::vector<double> micros;
    long exhausted = 0, accepted = 0, searched = 0, worstWork = 0;
    int worstLevel = 0;
    // The slowest decision, timed again: a machine busy with other work can stretch a single timing.
    PlacementSolver::Problem worstProblem;
    size_t worstMoving = 0;
    Point worstShift;
    for (auto _ : state) {
        micros.clear();
        exhausted = accepted = searched = worstWork = 0;
        double worst = 0;
        for (const Level& level : levels) {
            PlacementSolver::Problem problem = level.start;
            while (!problem.pieces.empty()) {
                for (size_t moving = 0; moving < problem.pieces.size(); ++moving)
                    for (const Point& shift : PlacementSolver::MatchingShifts(problem, moving)) {
                        // The least of three timings: this machine is often busy with other work.
                        PlacementSolver::Result r;
                        double us = 1e30;
                        for (int run = 0; run < 3; ++run) {
                            const auto t0 = std::chrono::steady_clock::now();
                            r = PlacementSolver::Decide(problem, moving, shift);
                            const auto t1 = std::chrono::steady_clock::now();
                            us = std::min(us, std::chrono::duration<double, std::micro>(t1 - t0).count());
                        }
                        benchmark::DoNotOptimize(r.homes.data());
                        micros.push_back(us);
                        if (us > worst) {
                            worst = us;
                            worstLevel = level.id;
                            worstProblem = problem;
                            worstMoving = moving;
                            worstShift = shift;
                        }
                        exhausted += r.verdict == PlacementSolver::Verdict::BudgetExhausted;
                        accepted += r.verdict == PlacementSolver::Verdict::Accepted;
                        searched += r.work > 0;
                        worstWork = std::max(worstWork, r.work);
                    }
                problem.pieces.erase(problem.pieces.begin());  // the first block goes home
            }
        }
    }
    std::sort(micros.begin(), micros.end());
    double again = 1e30;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlacementSolver::Decide(worstProblem, worstMoving, worstShift).homes.data());
        again = std::min(
            again, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["worst_again_us"] = again;
    state.counters["decisions"] = static_cast<double>(micros.size());
    state.counters["searched"] = static_cast<double>(searched);
    state.counters["accepted"] = static_cast<double>(accepted);
    state.counters["median_us"] = micros.empty() ? 0 : micros[micros.size() / 2];
    state.counters["p99_us"] = micros.empty() ? 0 : micros[micros.size() * 99 / 100];
    state.counters["worst_us"] = micros.empty() ? 0 : micros.back();
    state.counters["worst_level"] = worstLevel;
    state.counters["worst_work"] = static_cast<double>(worstWork);
    state.counters["budget_exhausted"] = static_cast<double>(exhausted);
    state.counters["levels"] = static_cast<double>(levels.size());
}
BENCHMARK(BM_PlacementDecisionEveryMoment)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
