#pragma once
// A headless scene at a fixed frame time, for tests that read like scripts:
//   SceneFixture f;  auto& o = f.scene.CreateObject("x");  f.Frames(3);  f.Simulate(0.5f);

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Scene.h"

struct SceneFixture {
  explicit SceneFixture(float frameTime = 0.02f, engine::SceneOptions options = {}) : dt(frameTime), scene(options) {}

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Tick(dt);
  }
  /// Runs whole frames until `seconds` of game time have passed.
  void Simulate(float seconds) { Frames(static_cast<int>(std::lround(seconds / dt))); }

  float dt;
  engine::Scene scene;
};

/// A shared list of "who:what" lines that spy components append to, to check callback order.
struct CallLog {
  std::vector<std::string> lines;
  void Add(const std::string& who, const std::string& what) { lines.push_back(who + ":" + what); }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
  /// Index of the first occurrence, or -1.
  int IndexOf(const std::string& line) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<int>(i);
    return -1;
  }
};
