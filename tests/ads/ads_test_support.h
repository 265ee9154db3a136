/*
 * Shared helpers for the ad tests: guards that swap a global engine setting and put it back, a
 * conversion from seconds to frames, and two recorders around the ad code. RecordingHost answers
 * configuration questions from plain fields and writes outcomes, events and statistics down as
 * strings; RecordingPresenter does the same with drawing requests. Both keep arrival order, so a
 * test can compare a whole sequence at once.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ads/ad_presenter.h"
#include "ads/sdk_host.h"
#include "engine/platform/application.h"
#include "engine/platform/paths.h"
#include "engine/scene/world.h"

using namespace cubefill;

namespace adstest {

// A fresh save folder for the test, removed afterwards; the previous save folder is restored.
class TempSaveFolder {
  public:
    TempSaveFolder() : saved_(engine::Paths::SaveFolder()) {
        static int counter = 0;
        // The process id keeps test programs running side by side apart, and the counter keeps
        // folders within one process apart.
        path_ = std::filesystem::temp_directory_path() /
                ("cubefill-ads-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // Clears what an earlier process with the same id may have left behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        engine::Paths::SetSaveFolder(path_.string());
    }
    ~TempSaveFolder() {
        // Restored first, so the setting no longer points at the folder while it is deleted. The
        // error_code overload keeps a failed removal from throwing out of the destructor.
        engine::Paths::SetSaveFolder(saved_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::string saved_;
    std::filesystem::path path_;
};

// Sets the device's reachability for the test and puts it back.
class ScopedReachability {
  public:
    explicit ScopedReachability(engine::InternetReachability value)
        : saved_(engine::Application::GetInternetReachability()) {
        engine::Application::SetInternetReachability(value);
    }
    ~ScopedReachability() { engine::Application::SetInternetReachability(saved_); }

  private:
    engine::InternetReachability saved_;
};

// Rounds to the nearest frame at 60 per second: 4.5 seconds are 270 frames and 0.6 are 36.
inline void RunSeconds(engine::World& world, double seconds) {
    world.RunFrames(static_cast<int>(seconds * 60.0 + 0.5));
}

// The facade's side of the ad service, written down call by call.
struct RecordingHost : SdkHost {
    std::string statsAppId = "stats-app";
    std::string adSdkKey = "sdk-key";
    std::string interstitialUnit = "inter-unit";
    std::string bannerUnit = "banner-unit";
    std::string rewardedUnit = "reward-unit";
    float cooldown = 10;
    bool debugger = false;
    std::string attributionKey = "attr-key";

    std::vector<std::string> calls;
    // Counted apart from calls, so that attribution does not disturb exact comparisons of the
    // list.
    int attributionInits = 0;

    const std::string& StatsAppId() const override { return statsAppId; }
    const std::string& AdSdkKey() const override { return adSdkKey; }
    const std::string& InterstitialAdUnitId() const override { return interstitialUnit; }
    const std::string& BannerAdUnitId() const override { return bannerUnit; }
    const std::string& RewardedAdUnitId() const override { return rewardedUnit; }
    float Inser_cd_time() const override { return cooldown; }
    bool IsShowMediationDebugger() const override { return debugger; }
    const std::string& AttributionApiKey() const override { return attributionKey; }

    // Outcomes appear as numbers: 0 shown, 1 failed to show, 2 reward received, 3 closed. A closed
    // interstitial reads Inser:3.
    void InserADCallBack(AdPlayType t) override {
        calls.push_back("Inser:" + std::to_string(static_cast<int>(t)));
    }
    void RewardADCallBack(AdPlayType t, bool isReward) override {
        calls.push_back("Reward:" + std::to_string(static_cast<int>(t)) + (isReward ? ":true" : ":false"));
    }
    // The outcome comes first, then the format, 0 for interstitial and 1 for rewarded. AdEvent:1:0
    // is an interstitial that failed to show.
    void SendAdEvent(AdPlayType t, AdType type, const std::string& network,
                     const std::string& unit) override {
        calls.push_back("AdEvent:" + std::to_string(static_cast<int>(t)) + ":" +
                        std::to_string(static_cast<int>(type)) + ":" + network + ":" + unit);
    }
    void StatisticsEvent(const std::string& name, const std::string& key, const std::string& value) override {
        calls.push_back("Stat:" + name + ":" + key + ":" + value);
    }
    void InitAttribution() override { ++attributionInits; }
};

// Records what the network asks to draw and lets the test press the buttons.
struct RecordingPresenter : AdPresenter {
    std::vector<std::string> calls;
    // Nothing here ends the ad: it stays up until the test closes it through the network.
    void PresentFullScreenAd(const FullScreenAd& ad) override {
        calls.push_back("present:" + std::to_string(static_cast<int>(ad.Type)) + ":" + ad.AdUnitIdentifier);
    }
    void RewardCountdownFinished() override { calls.push_back("countdown-finished"); }
    void DismissFullScreenAd() override { calls.push_back("dismiss"); }
    void SetBannerVisible(bool visible) override { calls.push_back(visible ? "banner:on" : "banner:off"); }
    void ShowMediationDebugger() override { calls.push_back("debugger"); }
};

}  // namespace adstest
