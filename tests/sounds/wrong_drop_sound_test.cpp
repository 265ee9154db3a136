// The wrong-drop sound in a real level: a tray block dragged by the player onto free cells of the
// picture that are not its own, with OpenAL mixing into a loopback device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "board/block_item.h"
#include "board/map_manager.h"
#include "engine/assets/asset.h"
#include "engine/audio/audio_device.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "shipped_sounds.h"
#include "support/game_fixture.h"

using namespace cubefill;

using engine::AudioClip;
using engine::AudioDevice;

namespace {

constexpr int kRate = 44100;

bool Contains(const std::vector<Point>& cells, const Point& p) {
    for (const Point& c : cells)
        if (c == p) return true;
    return false;
}

class WrongDropSoundTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::string reason;
        if (!AudioDevice::LoopbackSupported(&reason)) GTEST_SKIP() << reason;
        AudioDevice::Get().Close();
        ASSERT_TRUE(AudioDevice::Get().OpenLoopback(kRate, 2)) << AudioDevice::Get().LastError();
    }
    void TearDown() override {
        GameFixture::TearDown();
        AudioDevice::Get().Close();
    }

    // A tray block of the dealt wave and a shift of it that lands every cube on a free picture cell.
    struct WrongMove {
        BlockItem* item = nullptr;
        Point firstCell;
    };
    std::optional<WrongMove> FindWrongMove() const {
        const MapManager* board = Board();
        for (BlockItem* item : board->CurrentBlockItems)
            for (int dx = -3; dx <= 3; ++dx)
                for (int dy = -3; dy <= 3; ++dy) {
                    if (dx == 0 && dy == 0) continue;
                    bool free = true;
                    for (const Point& p : item->ThisBlock.value) {
                        const Point q(p.X() + dx, p.Y() + dy);
                        free = free && Contains(board->quyuLst, q) && !Contains(board->fangzhiLst, q);
                    }
                    const Point& first = item->ThisBlock.value.front();
                    if (free) return WrongMove{item, Point(first.X() + dx, first.Y() + dy)};
                }
        return std::nullopt;
    }
};

TEST_F(WrongDropSoundTest, ADropOnCellsNotItsOwnIsHeardAsTheWrongDropSound) {
    // The first levels are small: take the first whose opening wave allows a wrong drop.
    std::optional<WrongMove> move;
    for (int level = 1; level <= 6 && !move; ++level) {
        if (level > 1) {
            TearDown();
            SetUp();
        }
        BootToLevel(level);
        ASSERT_NE(Game(), nullptr);
        ASSERT_TRUE(Game()->LevelLoaded());
        // Level 1 starts by itself; another first level of a run waits for the start button.
        if (level == 1) RunUntil([&] { return !Board()->CurrentBlockItems.empty(); }, 150);
        if (Board()->CurrentBlockItems.empty() && Game()->isFirstStart) Game()->GameStart();
        ASSERT_FALSE(Board()->CurrentBlockItems.empty()) << "level " << level << " dealt no wave";
        Frames(40);  // the tray has scaled in and the camera settled
        move = FindWrongMove();
    }
    ASSERT_TRUE(move) << "no early level allows a wrong drop";

    const int errors = Root()->GetPlayerData().ErrorCount;
    DragBlockTo(move->item, Board()->CellPosition(move->firstCell, 0.0f));
    ASSERT_EQ(Root()->GetPlayerData().ErrorCount, errors + 1) << "the drop was not judged wrong";

    engine::AudioSource* single = AudioManager::Instance()->SingleSource();
    ASSERT_TRUE(single->IsPlaying());
    AudioClip* clip = single->Clip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), kWrongDrop);

    // Heard over the music: the mixed output while it sounds is the sound itself.
    const size_t frames = static_cast<size_t>(clip->FrameCount());
    std::vector<float> out(frames * 2);
    ASSERT_TRUE(AudioDevice::Get().RenderLoopback(out.data(), static_cast<int>(frames)));
    const size_t window = std::min<size_t>(kRate / 10, frames);
    double best = 0;
    for (size_t from = 0; from + window <= frames; from += window / 2) {
        double hm = 0, hh = 0, mm = 0;
        for (size_t i = from; i < from + window; ++i) {
            hm += double(out[i * 2]) * clip->Sample(i);
            hh += double(out[i * 2]) * out[i * 2];
            mm += double(clip->Sample(i)) * clip->Sample(i);
        }
        if (hh > 0 && mm > 0) best = std::max(best, hm / std::sqrt(hh * mm));
    }
    EXPECT_GT(best, 0.8);
    EXPECT_TRUE(AudioManager::Instance()->BackgroundSource()->IsPlaying()) << "the music goes on under it";
}

}  // namespace
