/*
 * Plays an ad network on a simulated clock. Loading an ad records the call and schedules a
 * callback on that clock; the callback settles the outcome, updates the ad's state and queues the
 * matching event in due_. Advance runs the clock first and then hands the queue to EventThread,
 * which raises the events while the caller blocks. Scheduled callbacks are not cancelled when an
 * ad is destroyed, so they check the ad's flags before acting.
 */
#include "engine/platform/SimulatedAdMob.h"

#include <condition_variable>
#include <mutex>

namespace engine {

// ---- the SDK's own thread ------------------------------------------------------------------------

class SimulatedAdMob::EventThread {
 public:
  EventThread() : thread_([this] { Loop(); }) {}
  ~EventThread() {
    {
      // The flag changes under the mutex, so Loop cannot test it, miss the notification and then
      // sleep for good.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  std::thread::id id() const { return thread_.get_id(); }

  /// Runs the jobs there, in order, and returns when the last has finished.
  void RunAll(std::vector<std::function<void()>>& jobs) {
    if (jobs.empty()) return;
    std::unique_lock lock(mutex_);
    jobs_.swap(jobs);
    busy_ = true;
    wake_.notify_all();
    // Waiting releases the mutex, which Loop needs before it can start; testing busy_ keeps a
    // spurious wake-up from ending the wait early.
    done_.wait(lock, [this] { return !busy_; });
    jobs_.clear();
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || busy_; });
      // Tested before stop_, so a batch already handed over still runs before the thread ends.
      if (busy_) {
        // The caller waits and leaves jobs_ alone; it also frees them afterwards, so what the
        // jobs hold (ad objects) is never destroyed on this thread.
        lock.unlock();
        for (auto& job : jobs_) job();
        lock.lock();
        busy_ = false;
        done_.notify_all();
      } else if (stop_) {
        return;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;  ///< last: starts once the rest is ready
};

// ---- ad objects --------------------------------------------------------------------------------

class SimulatedAdMob::Banner final : public AdMobBannerView, public std::enable_shared_from_this<Banner> {
 public:
  Banner(SimulatedAdMob& sdk, std::string unit) : sdk_(sdk), unit_(std::move(unit)) {}
  void Load(const AdRequest&) override {
    if (destroyed_) return;
    sdk_.Record(sdk_.loads, SimulatedAdKind::Banner, unit_);
    // The clock gets only a weak pointer, so a banner its owner drops can die before the load
    // falls due; members are touched only once the lock has succeeded.
    std::weak_ptr<Banner> weak = weak_from_this();
    sdk_.clock_.After(sdk_.LoadSeconds(), [this, weak] {
      std::shared_ptr<Banner> self = weak.lock();
      if (!self || destroyed_) return;
      // Asked when the load falls due, not when Load was called, so a failure set in between still
      // counts.
      if (sdk_.banner.TakeLoadFailure()) {
        sdk_.Raise([self] { self->failedToLoad.Raise(AdError{3, "No fill"}); });
      } else {
        sdk_.Raise([self] { self->loaded.Raise(); });
      }
    });
  }
  void Show() override { visible_ = !destroyed_; }
  void Hide() override { visible_ = false; }
  void Destroy() override {
    destroyed_ = true;
    visible_ = false;
  }
  bool visible() const { return visible_; }

 private:
  SimulatedAdMob& sdk_;
  std::string unit_;
  bool destroyed_ = false;
  bool visible_ = false;
};

/// Loading and showing, shared by the two full-screen kinds; `Closes` raises what a shown ad
/// ends with.
class SimulatedAdMob::FullScreen {
 public:
  FullScreen(SimulatedAdMob& sdk, std::string unit, SimulatedAdKind kind) : sdk_(sdk), unit_(std::move(unit)), kind_(kind) {}
  virtual ~FullScreen() = default;

 protected:
  // Takes the concrete ad type because the events belong to the ad interfaces, which FullScreen
  // does not derive from.
  template <class Self>
  void LoadAs(const std::shared_ptr<Self>& self) {
    if (destroyed_) return;
    sdk_.Record(sdk_.loads, kind_, unit_);
    std::weak_ptr<Self> weak = self;
    sdk_.clock_.After(sdk_.LoadSeconds(), [this, weak] {
      std::shared_ptr<Self> ad = weak.lock();
      if (!ad || destroyed_) return;
      if (sdk_.Behaviour(kind_).TakeLoadFailure()) {
        sdk_.Raise([ad] { ad->failedToLoad.Raise(AdError{3, "No fill"}); });
      } else {
        // Set before the event is queued, so a handler of loaded that asks IsLoaded gets true.
        loaded_ = true;
        sdk_.Raise([ad] { ad->loaded.Raise(); });
      }
    });
  }

  // A show uses up the load whether it succeeds or fails: after one Load, a second Show reports
  // code 4 until another load completes.
  template <class Self>
  void ShowAs(const std::shared_ptr<Self>& self) {
    if (destroyed_) return;
    sdk_.Record(sdk_.shows, kind_, unit_);
    if (!loaded_ || sdk_.Behaviour(kind_).failShows) {
      // Chosen before loaded_ is cleared: a loaded ad told to fail reports code 0, an unloaded one
      // code 4 whatever failShows says.
      const AdError error = loaded_ ? AdError{0, "Internal error"} : AdError{4, "The ad is not ready"};
      loaded_ = false;
      sdk_.clock_.After(0.0, [this, self, error] {
        if (!destroyed_) sdk_.Raise([self, error] { self->failedToShow.Raise(error); });
      });
      return;
    }
    loaded_ = false;
    onScreen_ = true;
    ++sdk_.showing_;
    // Holds the ad strongly, so one whose owner lets go of it while it is up still closes and
    // raises its events.
    auto finish = [this, self](bool watched) {
      if (!onScreen_) return;  // destroyed while up
      LeaveScreen();
      sdk_.Raise([self, watched] { self->Closes(watched); });
    };
    // With viewerCloses the ad stays up until CloseOnScreen calls finish; otherwise the clock
    // closes it and it counts as watched to the end.
    if (sdk_.settings_.viewerCloses) sdk_.onScreen_.push_back({kind_, sdk_.clock_.now(), this, finish});
    else sdk_.clock_.After(sdk_.ShowSeconds(), [finish] { finish(true); });
  }

  // Taking the ad off the screen here makes a later finish return at once, so an ad destroyed
  // while up raises no closing event.
  void DestroyAd() {
    destroyed_ = true;
    loaded_ = false;
    if (onScreen_) LeaveScreen();
  }
  void LeaveScreen() {
    onScreen_ = false;
    --sdk_.showing_;
    // Finds nothing for an ad the clock closes, since only viewer-closed ads are listed.
    std::erase_if(sdk_.onScreen_, [this](const SimulatedAdOnScreen& up) { return up.ad == this; });
  }

  SimulatedAdMob& sdk_;
  std::string unit_;
  SimulatedAdKind kind_;
  bool destroyed_ = false;
  bool loaded_ = false;
  bool onScreen_ = false;
};

class SimulatedAdMob::Interstitial final : public AdMobInterstitialAd,
                                           public FullScreen,
                                           public std::enable_shared_from_this<Interstitial> {
 public:
  Interstitial(SimulatedAdMob& sdk, std::string unit) : FullScreen(sdk, std::move(unit), SimulatedAdKind::Interstitial) {}
  void Load(const AdRequest&) override { LoadAs(shared_from_this()); }
  bool IsLoaded() const override { return loaded_; }
  void Show() override { ShowAs(shared_from_this()); }
  void Destroy() override { DestroyAd(); }
  void Closes(bool) { closed.Raise(); }
};

class SimulatedAdMob::Rewarded final : public AdMobRewardedAd,
                                       public FullScreen,
                                       public std::enable_shared_from_this<Rewarded> {
 public:
  Rewarded(SimulatedAdMob& sdk, std::string unit) : FullScreen(sdk, std::move(unit), SimulatedAdKind::Rewarded) {}
  void Load(const AdRequest&) override { LoadAs(shared_from_this()); }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    // As it was when the player started watching; a person watching decides by closing.
    earns_ = sdk_.settings_.viewerCloses || sdk_.rewarded.earnReward;
    ShowAs(shared_from_this());
  }
  void Destroy() override { DestroyAd(); }
  // The reward is raised before closed, so a handler of closed can already tell whether one came.
  // With viewerCloses, CloseOnScreen(false) gives closed alone; without it, watched is true and
  // the earnReward seen at Show decides.
  void Closes(bool watched) {
    if (earns_ && watched) rewardEarned.Raise(AdReward{"coins", 1.0});
    closed.Raise();
  }

 private:
  bool earns_ = true;
};

// ---- the SDK -----------------------------------------------------------------------------------

SimulatedAdMob::SimulatedAdMob(const AdSimulatorSettings& settings)
    : settings_(settings), thread_(std::make_unique<EventThread>()) {}

// Defined here because deleting the EventThread needs its complete type, which the header only
// declares.
SimulatedAdMob::~SimulatedAdMob() = default;

void SimulatedAdMob::Initialize(std::function<void()> onComplete) {
  ++initializeCalls;
  clock_.After(settings_.initializeSeconds, [this, onComplete = std::move(onComplete)] {
    initialized_ = true;
    if (onComplete) Raise(onComplete);
  });
}

std::shared_ptr<AdMobBannerView> SimulatedAdMob::CreateBannerView(const std::string& unit, AdSize, AdPosition) {
  auto made = std::make_shared<Banner>(*this, unit);
  // The list only observes banners for bannerVisible; dropping dead entries at each creation keeps
  // it from growing with every banner ever made.
  std::erase_if(banners_, [](const std::weak_ptr<Banner>& b) { return b.expired(); });
  banners_.push_back(made);
  return made;
}

std::shared_ptr<AdMobInterstitialAd> SimulatedAdMob::CreateInterstitialAd(const std::string& unit) {
  return std::make_shared<Interstitial>(*this, unit);
}

std::shared_ptr<AdMobRewardedAd> SimulatedAdMob::CreateRewardedAd(const std::string& unit) {
  return std::make_shared<Rewarded>(*this, unit);
}

// Events wait for the whole step: two loads falling due within one Advance are both raised after
// the clock has finished moving.
void SimulatedAdMob::Advance(double seconds) {
  clock_.Advance(seconds);
  thread_->RunAll(due_);
  due_.clear();
}

SimulatedAdBehaviour& SimulatedAdMob::Behaviour(SimulatedAdKind kind) {
  switch (kind) {
    case SimulatedAdKind::Banner: return banner;
    case SimulatedAdKind::Interstitial: return interstitial;
    default: return rewarded;
  }
}

bool SimulatedAdMob::bannerVisible() const {
  for (const auto& weak : banners_)
    if (auto b = weak.lock(); b && b->visible()) return true;
  return false;
}

void SimulatedAdMob::CloseOnScreen(bool watchedToEnd) {
  if (onScreen_.empty()) return;
  // A copy: closing takes the entry out of the list.
  const std::function<void(bool)> close = onScreen_.back().close;
  close(watchedToEnd);
}

std::thread::id SimulatedAdMob::eventThread() const { return thread_->id(); }

// due_ has no lock of its own, so this belongs on the thread that calls Advance.
void SimulatedAdMob::Raise(std::function<void()> raise) { due_.push_back(std::move(raise)); }

void SimulatedAdMob::Record(std::vector<SimulatedAdCall>& into, SimulatedAdKind kind, const std::string& unit) {
  into.push_back({kind, unit, clock_.now()});
}

}  // namespace engine
