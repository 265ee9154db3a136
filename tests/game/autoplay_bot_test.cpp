// The player bot inside a headless game: it completes levels through the input queue, reports each
// in one JSON line, and fails the run when a level is not completed within its game-time bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ad_overlay.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "game/autoplay_bot.h"
#include "game/game_root.h"
#include "screens/finished_panel.h"
#include "support/game_fixture.h"
#include "ui/ui_manager.h"

using namespace cubefill;

namespace {

class AutoplayBotTest : public GameFixture {
  protected:
    AutoplayBot* AddBot(int levels, double limit) {
        InstallAdPresenter(AdPresentation::Instant);
        auto* bot = world.CreateNode("AutoplayBot")->AddComponent<AutoplayBot>();
        bot->levels = levels;
        bot->levelTimeLimit = limit;
        bot->output = [this](const std::string& line) { lines.push_back(line); };
        return bot;
    }
    // The bot plays level 4 while a prompt comes up over the NEXT button at a press on the
    // level-complete screen: at the first press only, or at every one. Gives the bot and how many presses
    // were covered once it is done (-1 when it is not done within the frames).
    struct Covered {
        AutoplayBot* bot;
        int presses;
    };
    Covered PlayLevel4CoveringNext(bool everyPress, int frames) {
        PlayerData player;
        player.levelId = 4;
        Boot(player);
        AutoplayBot* bot = AddBot(1, 120.0);
        int covered = 0;
        const bool done = RunUntil(
            [&] {
                UIManager* ui = UIManager::Instance();
                if ((everyPress || covered == 0) && ui && ui->IsShown(FinishedPanel::PanelName) &&
                    world.GetInput().PrimaryDown()) {
                    Root()->ShowAppReview();
                    ++covered;
                }
                return bot->Done();
            },
            frames);
        return {bot, done ? covered : -1};
    }
    std::vector<std::string> lines;
};

TEST(AutoplayResultLine, IsOneJsonObjectInAFixedKeyOrder) {
    AutoplayLevelResult r;
    r.level = 1;
    r.name = "Heart";
    r.blocks = 3;
    r.waves = 1;
    r.errors = 0;
    r.moved = 2;
    r.seconds = 6.24;
    r.completed = true;
    EXPECT_EQ(
        AutoplayResultJson(r),
        R"({"level":1,"name":"Heart","blocks":3,"waves":1,"errors":0,"moved":2,"seconds":6.2,"completed":true})");
    r.name = "say \"hi\"";
    r.completed = false;
    const nlohmann::json parsed = nlohmann::json::parse(AutoplayResultJson(r));
    EXPECT_EQ(parsed["name"], "say \"hi\"");
    EXPECT_EQ(parsed["completed"], false);
    // A name outside ASCII stands as its UTF-8, as the catalogue writes it.
    r.name = "Café 心";
    EXPECT_NE(AutoplayResultJson(r).find("\"name\":\"Café 心\""), std::string::npos) << AutoplayResultJson(r);
}

TEST_F(AutoplayBotTest, PlaysTwoLevelsFromTheStartButtonOnAndSavesTheNextLevel) {
    PlayerData player;
    player.levelId = 4;  // not the first level: the bot must press start
    Boot(player);
    AutoplayBot* bot = AddBot(2, 120.0);
    ASSERT_TRUE(RunUntil([&] { return bot->Done(); }, 2 * 130 * 60));
    EXPECT_TRUE(bot->Succeeded());
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const nlohmann::json level = nlohmann::json::parse(lines[i]);
        EXPECT_EQ(level["level"], 4 + i);
        EXPECT_EQ(level["completed"], true);
        EXPECT_EQ(level["errors"], 0);
        EXPECT_GT(level["blocks"].get<int>(), 0);
    }
    EXPECT_EQ(lines.back(), "autoplay: 2/2 levels completed");
    // Done means the last NEXT tap has taken the game on: the level after is the saved one, at once
    // (a quit in the next frame saves the same).
    EXPECT_EQ(Root()->GetPlayerData().levelId, 6);
    EXPECT_EQ(LoadPlayerData().levelId, 6);
}

// A prompt comes up over the NEXT button between the press and the release of the bot's last tap (the
// review prompt's timer can fall there when frames are slow, as in a browser): that tap does not take.
// The bot closes the prompt and taps again, and is Done only once the game has gone on, so a quit right
// after its closing line keeps the next level.
TEST_F(AutoplayBotTest, ALastNextTapThatDidNotTakeIsTriedAgainBeforeTheRunEnds) {
    const Covered run = PlayLevel4CoveringNext(false, 130 * 60);
    ASSERT_EQ(run.presses, 1) << "the bot never pressed on the level-complete screen, or was not done";
    EXPECT_TRUE(run.bot->Succeeded());
    EXPECT_EQ(lines.back(), "autoplay: 1/1 levels completed");
    for (engine::Button* button : world.FindAll<engine::Button>())
        EXPECT_FALSE(button->GetNode()->Name() == "btn_Later" && button->GetNode()->ActiveInHierarchy())
            << "the prompt was left open";
    EXPECT_EQ(Root()->GetPlayerData().levelId, 5);
    EXPECT_EQ(LoadPlayerData().levelId, 5);
}

// A NEXT tap that never takes (a prompt comes up over the button at every press): the bot does not wait
// for ever; after its bound the run ends as failed, the level reported completed.
TEST_F(AutoplayBotTest, ANextTapThatNeverTakesEndsTheRunAsFailed) {
    const Covered run = PlayLevel4CoveringNext(true, 200 * 60);
    ASSERT_NE(run.presses, -1) << "the bot was not done";
    EXPECT_GT(run.presses, 2) << "the bot tried the tap again";
    EXPECT_FALSE(run.bot->Succeeded());
    EXPECT_EQ(run.bot->CompletedLevels(), 1);
    EXPECT_EQ(lines.back(), "autoplay: 1/1 levels completed");
    EXPECT_EQ(Root()->GetPlayerData().levelId, 4);
}

// Too little game time for the level: the run ends as failed, with the level reported not completed.
TEST_F(AutoplayBotTest, ALevelNotCompletedInTimeFailsTheRun) {
    PlayerData player;
    player.levelId = 10;
    Boot(player);
    AutoplayBot* bot = AddBot(3, 6.0);
    ASSERT_TRUE(RunUntil([&] { return bot->Done(); }, 20 * 60));
    EXPECT_FALSE(bot->Succeeded());
    EXPECT_EQ(bot->CompletedLevels(), 0);
    ASSERT_EQ(lines.size(), 2u);
    const nlohmann::json level = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(level["level"], 10);
    EXPECT_EQ(level["completed"], false);
    EXPECT_EQ(lines[1], "autoplay: 0/3 levels completed");
}

// A game that never gets to a level (the bot on a world without one) fails too, once the bound is up.
TEST_F(AutoplayBotTest, NoLevelAtAllFailsAfterTheBound) {
    auto* bot = world.CreateNode("AutoplayBot")->AddComponent<AutoplayBot>();
    bot->levels = 1;
    bot->levelTimeLimit = 2.0;
    bot->output = [this](const std::string& line) { lines.push_back(line); };
    ASSERT_TRUE(RunUntil([&] { return bot->Done(); }, 3 * 60));
    EXPECT_FALSE(bot->Succeeded());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "autoplay: 0/1 levels completed");
}

}  // namespace
