#pragma once
// The ad manager and both adapters in a headless scene, in front of the simulated networks:
//
//   AdsFixture ads(AdProvider::PerferAdmob);
//   ads.net.admob.rewarded.failLoads = -1;     // before Start: the first network never has one
//   ads.Start();                               // the manager wakes and starts its networks
//   ads.RunUntil([&] { return ads.second->IsRewardedAdReady(); }, 5);
//
// The simulation advances with the scene's frames (0.02 s), ads load 1 s after they are asked
// for, and a shown ad closes at the end of the frame it was shown in.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/AdNetworkSimulator.h"
#include "engine/platform/Telemetry.h"
#include "game/ads/AdManager.h"
#include "game/ads/AdMobAdSystem.h"
#include "game/ads/AppLovinAdSystem.h"
#include "support/SceneFixture.h"

/// What a rewarded callback heard, and where.
struct RewardedLog {
  struct Call {
    bool success;
    std::string message;
    int64_t frame;
    std::thread::id thread;
  };
  std::vector<Call> calls;
  RewardedResult Callback(engine::Scene& scene) {
    return [this, &scene](bool success, const std::string& message) {
      calls.push_back({success, message, scene.time().frameCount, std::this_thread::get_id()});
    };
  }
};

/// The "ad" events of the trace, as "kind event" lines ("rewarded requested", ...), while alive.
struct AdTrace {
  AdTrace() {
    listener_ = engine::Telemetry::Events().Connect([this](const nlohmann::json& e) {
      if (e.value("type", "") == "ad") lines.push_back(e.value("kind", "") + " " + e.value("event", ""));
    });
  }
  ~AdTrace() { engine::Telemetry::Events().Disconnect(listener_); }
  AdTrace(const AdTrace&) = delete;
  AdTrace& operator=(const AdTrace&) = delete;
  std::vector<std::string> lines;

 private:
  engine::Signal<const nlohmann::json&>::ConnectionId listener_ = 0;
};

struct AdsFixture {
  explicit AdsFixture(AdProvider provider = AdProvider::Admob) {
    net.Attach(f.scene);
    engine::SceneObject& object = f.scene.CreateObject("Ads");
    object.SetActive(false);  // fields first, as a template would set them, then wake
    first = &object.AddComponent<AdMobAdSystem>();
    first->bannerMainUnit = "main-banner";
    first->interstitialMainUnit = "main-interstitial";
    first->rewardedMainUnit = "main-rewarded";
    second = &object.AddComponent<AppLovinAdSystem>();
    second->MaxSdkKey = "test-sdk-key-4711";
    manager = &object.AddComponent<AdManager>();
    manager->adMobAdSystem = first;
    manager->appLovinAdSystem = second;
    manager->adProvider = provider;
    manager->testMode = true;
    object_ = &object;
  }

  void Start() { object_->SetActive(true); }
  /// Starts, and runs until every network of the provider has its three ads.
  void StartReady() {
    Start();
    ASSERT_TRUE(RunUntil([&] { return Ready(); }, 10.0f)) << "the ads did not load";
  }
  bool Ready() const {
    const bool firstReady = first->IsInterstitialReady() && first->IsRewardedReady() && first->IsBannerReady();
    const bool secondReady = second->IsInterstitialReady() && second->IsRewardedAdReady() && second->IsBannerReady();
    switch (manager->adProvider) {
      case AdProvider::Admob: return firstReady;
      case AdProvider::AppLovin: return secondReady;
      case AdProvider::PerferAdmob: return firstReady && secondReady;
    }
    return false;
  }

  void Frames(int n) { f.Frames(n); }
  void Simulate(float seconds) { f.Simulate(seconds); }
  bool RunUntil(const std::function<bool()>& done, float maxSeconds) {
    for (int i = 0; i < static_cast<int>(maxSeconds / f.dt) + 1; ++i) {
      if (done()) return true;
      f.Frames(1);
    }
    return done();
  }
  double now() const { return f.scene.time().timeAsDouble; }

  /// Loads of one kind the game asked a network for, in order.
  static std::vector<engine::SimulatedAdCall> LoadsOf(const std::vector<engine::SimulatedAdCall>& calls,
                                                      engine::SimulatedAdKind kind) {
    std::vector<engine::SimulatedAdCall> out;
    for (const auto& c : calls)
      if (c.kind == kind) out.push_back(c);
    return out;
  }

  engine::AdNetworkSimulator net;  ///< outlives the scene
  SceneFixture f;
  AdMobAdSystem* first = nullptr;
  AppLovinAdSystem* second = nullptr;
  AdManager* manager = nullptr;

 private:
  engine::SceneObject* object_ = nullptr;
};
