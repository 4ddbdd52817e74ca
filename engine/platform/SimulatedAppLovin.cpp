/*
 * Plays an ad network against a simulated clock. Calls from the game change the flags of a
 * format-and-unit entry and schedule a callback, and the callbacks raise the events once Advance
 * reaches them. A full-screen ad goes from LoadAd to ready, then through ShowAd to the screen, and
 * leaves through LeaveScreen, which is reached by a timer or by CloseOnScreen. Views take a
 * separate path: CreateView loads them, while ShowView and HideView only flip visibility. Calls
 * are also logged with their time, so a test can compare what was asked with what was raised.
 */
#include "engine/platform/SimulatedAppLovin.h"

namespace engine {

namespace {
SimulatedAdKind KindOf(AppLovinFormat format) {
  switch (format) {
    case AppLovinFormat::Interstitial: return SimulatedAdKind::Interstitial;
    case AppLovinFormat::Rewarded: return SimulatedAdKind::Rewarded;
    case AppLovinFormat::RewardedInterstitial: return SimulatedAdKind::RewardedInterstitial;
    case AppLovinFormat::Banner: return SimulatedAdKind::Banner;
    case AppLovinFormat::MRec: return SimulatedAdKind::MRec;
  }
  return SimulatedAdKind::Interstitial;
}
}  // namespace

void SimulatedAppLovin::InitializeSdk() {
  // Repeated calls are each counted and each start a timer, but only the first to fire emits; the
  // flag is set before the emit so that the configuration sent no longer says Unknown.
  ++initializeCalls;
  clock_.After(settings_.initializeSeconds, [this] {
    if (initialized_) return;
    initialized_ = true;
    initialized.Emit(Configuration());
  });
}

AppLovinSdkConfiguration SimulatedAppLovin::GetSdkConfiguration() const {
  // Only queries from outside count: InitializeSdk builds its configuration through
  // Configuration() and leaves this number alone.
  ++configurationQueries;
  return Configuration();
}

AppLovinSdkConfiguration SimulatedAppLovin::Configuration() const {
  AppLovinSdkConfiguration config;
  // Unknown wins until initialization has finished, even when a test has set a state; after that
  // the network's own value goes before the shared setting.
  config.consentDialogState = !initialized_        ? AppLovinConsentDialogState::Unknown
                              : consentDialogState ? *consentDialogState
                                                   : settings_.consentDialogState;
  config.countryCode = "zz";
  return config;
}

void SimulatedAppLovin::LoadAd(AppLovinFormat format, const std::string& unit) {
  // Banners and MRecs are ignored here, before anything is recorded; they load through CreateView.
  if (IsView(format)) return;
  Record(loads, format, unit);
  clock_.After(LoadSeconds(), [this, format, unit] {
    Unit& u = units_[{format, unit}];
    // The outcome is decided when the load falls due, not when it was asked for, so behaviour
    // changed in between still counts. A failure leaves `ready` as it was.
    if (Behaviour(format).TakeLoadFailure()) {
      FullScreenEvents(format).loadFailed.Emit(unit, AppLovinErrorCode::NoFill);
    } else {
      u.ready = true;
      FullScreenEvents(format).loaded.Emit(unit);
    }
  });
}

bool SimulatedAppLovin::IsAdReady(AppLovinFormat format, const std::string& unit) const {
  auto it = units_.find({format, unit});
  return it != units_.end() && it->second.ready;
}

void SimulatedAppLovin::ShowAd(AppLovinFormat format, const std::string& unit) {
  if (IsView(format)) return;
  Record(shows, format, unit);
  Unit& u = units_[{format, unit}];
  if (!u.ready || Behaviour(format).failShows) {
    // The code must be picked before `ready` is cleared: a loaded ad told to fail gives
    // Unspecified, one never loaded gives AdNotReady. Either way the unit needs another load
    // before it can show.
    const AppLovinErrorCode code = u.ready ? AppLovinErrorCode::Unspecified : AppLovinErrorCode::AdNotReady;
    u.ready = false;
    clock_.After(0.0, [this, format, unit, code] { FullScreenEvents(format).displayFailed.Emit(unit, code); });
    return;
  }
  u.ready = false;
  // The flags and the count change at once, while `displayed` waits for the next step, so
  // showing() can already be 1 before any listener has heard of the ad.
  u.onScreen = true;
  ++showing_;
  // A person watching decides by closing; the headless viewer as set when the ad went up.
  const bool rewards = IsRewardedFormat(format) && (settings_.viewerCloses || Behaviour(format).earnReward);
  clock_.After(0.0, [this, format, unit] {
    FullScreenEvents(format).displayed.Emit(unit);
    FullScreenEvents(format).revenuePaid.Emit(unit, 0.01);
  });
  if (settings_.viewerCloses) {
    // The address of the map entry identifies the ad when LeaveScreen removes it from the list.
    // That works because std::map keeps its elements in place as others are added.
    onScreen_.push_back({KindOf(format), clock_.now(), &u, [this, format, unit, rewards](bool watched) {
                           // Its events come at the next step, as the SDK's always do.
                           clock_.After(0.0, [this, format, unit, rewards, watched] {
                             LeaveScreen(format, unit, rewards && watched);
                           });
                         }});
  } else {
    clock_.After(ShowSeconds(), [this, format, unit, rewards] { LeaveScreen(format, unit, rewards); });
  }
}

void SimulatedAppLovin::LeaveScreen(AppLovinFormat format, const std::string& unit, bool rewards) {
  Unit& up = units_[{format, unit}];
  // An ad leaves once: a second close queued for the same showing finds the flag down and raises
  // nothing.
  if (!up.onScreen) return;
  up.onScreen = false;
  --showing_;
  std::erase_if(onScreen_, [&up](const SimulatedAdOnScreen& s) { return s.ad == &up; });
  // The reward comes before `hidden`, so a listener that settles up on `hidden` already knows of
  // it. The flags are updated before both, so a listener may ask for the next ad straight away.
  if (rewards) FullScreenEvents(format).rewardReceived.Emit(unit, AppLovinReward{"coins", 1});
  FullScreenEvents(format).hidden.Emit(unit);
}

void SimulatedAppLovin::CloseOnScreen(bool watchedToEnd) {
  if (onScreen_.empty()) return;
  // The entry stays listed until the queued LeaveScreen runs, so a second call before the next
  // step closes this same ad again and not the one beneath it.
  const std::function<void(bool)> close = onScreen_.back().close;
  close(watchedToEnd);
}

void SimulatedAppLovin::CreateView(AppLovinFormat format, const std::string& unit, AppLovinViewPosition) {
  if (!IsView(format)) return;
  Record(loads, format, unit);
  Unit& u = units_[{format, unit}];
  u.created = true;
  // Creating an existing view again starts a new load but keeps its visibility: a view that was
  // showing counts as not visible until the load succeeds.
  u.viewLoaded = false;
  clock_.After(LoadSeconds(), [this, format, unit] {
    if (Behaviour(format).TakeLoadFailure()) {
      ViewEvents(format).loadFailed.Emit(unit, AppLovinErrorCode::NoFill);
    } else {
      units_[{format, unit}].viewLoaded = true;
      ViewEvents(format).loaded.Emit(unit);
      ViewEvents(format).revenuePaid.Emit(unit, 0.001);
    }
  });
}

void SimulatedAppLovin::SetViewBackgroundColor(AppLovinFormat format, const std::string& unit, const Color& color) {
  if (IsView(format)) units_[{format, unit}].background = color;
}

void SimulatedAppLovin::ShowView(AppLovinFormat format, const std::string& unit) {
  auto it = units_.find({format, unit});
  // Showing is allowed before the load ends; viewVisible turns true only when both flags are set,
  // in whichever order. A unit never created is ignored.
  if (it != units_.end() && it->second.created) it->second.visible = true;
}

void SimulatedAppLovin::HideView(AppLovinFormat format, const std::string& unit) {
  auto it = units_.find({format, unit});
  if (it != units_.end()) it->second.visible = false;
}

void SimulatedAppLovin::Click(AppLovinFormat format, const std::string& unit) {
  clock_.After(0.0, [this, format, unit] {
    // The state is checked when the tap is handled, so an ad that has closed by then gets no
    // click.
    auto it = units_.find({format, unit});
    if (it == units_.end()) return;
    if (IsView(format)) {
      if (it->second.visible) ViewEvents(format).clicked.Emit(unit);
    } else if (it->second.onScreen) {
      FullScreenEvents(format).clicked.Emit(unit);
    }
  });
}

bool SimulatedAppLovin::viewVisible(AppLovinFormat format, const std::string& unit) const {
  auto it = units_.find({format, unit});
  return it != units_.end() && it->second.visible && it->second.viewLoaded;
}

bool SimulatedAppLovin::anyViewVisible() const {
  for (const auto& [key, u] : units_)
    if (u.visible && u.viewLoaded) return true;
  return false;
}

AppLovinFullScreenEvents& SimulatedAppLovin::FullScreenEvents(AppLovinFormat format) {
  if (format == AppLovinFormat::Rewarded) return rewardedEvents;
  // Every other format falls through to the interstitial events, so callers must turn views away
  // with IsView first.
  if (format == AppLovinFormat::RewardedInterstitial) return rewardedInterstitialEvents;
  return interstitialEvents;
}

AppLovinViewEvents& SimulatedAppLovin::ViewEvents(AppLovinFormat format) {
  return format == AppLovinFormat::MRec ? mrecEvents : bannerEvents;
}

bool SimulatedAppLovin::IsView(AppLovinFormat format) {
  return format == AppLovinFormat::Banner || format == AppLovinFormat::MRec;
}

bool SimulatedAppLovin::IsRewardedFormat(AppLovinFormat format) {
  return format == AppLovinFormat::Rewarded || format == AppLovinFormat::RewardedInterstitial;
}

void SimulatedAppLovin::Record(std::vector<SimulatedAdCall>& into, AppLovinFormat format, const std::string& unit) {
  // The time is that of the request, not of the load or show finishing.
  into.push_back({KindOf(format), unit, clock_.now()});
}

}  // namespace engine
