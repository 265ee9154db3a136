// Ray casts against a board-sized scene: 32 x 32 unit boxes on the ground, cast from a board camera.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/camera/camera.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace {

constexpr int kSide = 32;

// The rays are worked out once, in the constructor, so the timed loops don't pay for the camera's
// conversions.
struct Board {
    engine::World world;
    engine::Camera* camera = nullptr;
    std::vector<engine::Ray> rays;  // one through every cell's top, in screen order

    Board() {
        // Set before the rays are made, since screen points depend on the screen's size.
        world.GetScreen().width = 1080;
        world.GetScreen().height = 1920;
        engine::Node* cameraNode = world.CreateNode("Main Camera");
        cameraNode->SetPosition({0, 45, -10});
        cameraNode->SetEulerAngles({60, 0, 0});
        camera = cameraNode->AddComponent<engine::Camera>();
        engine::Node* parent = world.CreateNode("Board");
        for (int x = 0; x < kSide; ++x)
            for (int z = 0; z < kSide; ++z) {
                engine::Node* cell = world.CreateNode("cell", parent);
                // Centres run from -16 to 15 in x and z; at height 0.5 a unit box spans 0 to 1.
                cell->SetLocalPosition({x - kSide / 2, 0.5f, z - kSide / 2});
                cell->AddComponent<engine::BoxCollider>();
            }
        for (int x = 0; x < kSide; ++x)
            for (int z = 0; z < kSide; ++z) {
                glm::vec3 top(x - kSide / 2, 1.0f, z - kSide / 2);
                glm::vec3 s = camera->WorldToScreenPoint(top);
                // Ray x * 32 + z belongs to cell (x, z), so ray 512 aims at world x 0, z -16.
                rays.push_back(camera->ScreenPointToRay({s.x, s.y}));
            }
    }
};

Board& SharedBoard() {
    static Board board;
    return board;
}

void BM_RaycastNearest(benchmark::State& state) {
    Board& board = SharedBoard();
    size_t i = 0;
    engine::RaycastHit hit;
    for (auto _ : state) {
        bool found = engine::Physics::Raycast(board.rays[i], &hit);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(hit);
        i = (i + 1) % board.rays.size();
    }
}
BENCHMARK(BM_RaycastNearest);

void BM_RaycastMiss(benchmark::State& state) {
    // Called for its effect: the boxes must exist even when this benchmark runs alone.
    SharedBoard();
    // Starts at height 5, above the tops at 1, and points up, so it meets no box.
    engine::Ray up{{0, 5, 0}, {0, 1, 0}};
    for (auto _ : state) benchmark::DoNotOptimize(engine::Physics::Raycast(up, nullptr));
}
BENCHMARK(BM_RaycastMiss);

// A ray along a row of the board goes through 32 boxes.
void BM_RaycastAllAlongRow(benchmark::State& state) {
    SharedBoard();
    // Stays inside the row centred on z 0, whose boxes reach from z -0.5 to 0.5.
    engine::Ray row{{-kSide, 0.5f, 0.25f}, {1, 0, 0}};
    std::vector<engine::RaycastHit> hits;
    for (auto _ : state) benchmark::DoNotOptimize(engine::Physics::RaycastAll(row, hits));
}
BENCHMARK(BM_RaycastAllAlongRow);

// Every box moved since the last cast: the colliders' cached inverses are all rebuilt.
void BM_RaycastAfterBoardMoved(benchmark::State& state) {
    Board& board = SharedBoard();
    engine::Node* parent = board.world.Find("Board");
    engine::RaycastHit hit;
    float y = 0;
    for (auto _ : state) {
        // Flips between 0 and 0.001, so each pass really moves the parent.
        y = y == 0 ? 1e-3f : 0;
        parent->SetPosition({0, y, 0});
        benchmark::DoNotOptimize(engine::Physics::Raycast(board.rays[board.rays.size() / 2], &hit));
    }
    // The board is shared, and an odd number of passes leaves it at 0.001.
    parent->SetPosition({0, 0, 0});
}
BENCHMARK(BM_RaycastAfterBoardMoved);

}  // namespace

BENCHMARK_MAIN();
