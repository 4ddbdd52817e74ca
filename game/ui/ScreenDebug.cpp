#include "game/ui/ScreenDebug.h"

#include "engine/core/Log.h"

HW_REGISTER_COMPONENT(ScreenDebug);

void ScreenDebug::DeclareFields(engine::Fields<ScreenDebug>& f) {
  f.Add("debugging", &ScreenDebug::debugging);
  f.Add("debug", &ScreenDebug::debug);
}

void ScreenDebug::Start() {
  if (!debugging && debug) debug->gameObject().SetActive(false);
}

void ScreenDebug::Log(const std::string& msg) {
  if (debug) {
    debug->text += "\n" + msg;
    // A long session must not grow the label without end: the oldest lines go first.
    constexpr size_t kMaxChars = 4000;
    if (debug->text.size() > kMaxChars) {
      const size_t cut = debug->text.find('\n', debug->text.size() - kMaxChars);
      debug->text.erase(0, cut == std::string::npos ? debug->text.size() - kMaxChars : cut);
    }
  }
  engine::Log::Info(msg);
}
