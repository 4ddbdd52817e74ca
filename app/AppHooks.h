#pragma once
// What the application does around the game when it is paused (focus lost, sent to the
// background) and when it quits: the game's own hooks (saving preferences, for one) run after
// the scene has been told.

#include <functional>
#include <vector>

namespace app {

class AppHooks {
 public:
  void AddPauseHook(std::function<void(bool paused)> hook) { pause_.push_back(std::move(hook)); }
  void AddQuitHook(std::function<void()> hook) { quit_.push_back(std::move(hook)); }
  void RunPause(bool paused) const {
    for (const auto& h : pause_) h(paused);
  }
  void RunQuit() const {
    for (const auto& h : quit_) h();
  }

 private:
  std::vector<std::function<void(bool)>> pause_;
  std::vector<std::function<void()>> quit_;
};

}  // namespace app
