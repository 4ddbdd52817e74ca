#pragma once
// The crowd benchmark's scene, value for value, shared by both ways of running it so that they
// do exactly the same work: same starting places, same walk, same rays.

#include "bench/common/AllocationCounter.h"
#include <cstdint>
#include <ctime>

#include "engine/core/Math.h"

namespace crowd {

constexpr float kStep = 1.0f / 60.0f;  ///< one frame is one physics step
constexpr int kWarmupFrames = 60;
constexpr int kTimedFrames = 600;
constexpr float kGravity = -9.8f;

constexpr float kRadius = 0.15f;
constexpr float kCylinder = 0.4f;              ///< the capsule is 0.7 tall
constexpr float kHeight = kCylinder + 2 * kRadius;
constexpr float kCentreY = kHeight * 0.5f;     ///< feet on the ground
constexpr float kWalkSpeed = 0.5f;

const engine::Vec3 kGroundCentre{0, -0.5f, 0}, kGroundHalf{30, 0.5f, 150};
const engine::Vec3 kFortressCentres[2] = {{-5, 2, -40}, {5, 2, -40}};
const engine::Vec3 kFortressHalf{2, 2, 2};

inline engine::Vec3 AllyStart(int i) { return {-9.75f + float(i % 40) * 0.5f, kCentreY, float(i / 40) * 0.5f}; }
inline engine::Vec3 EnemyStart(int i) { return {-9.75f + float(i % 40) * 0.5f, kCentreY, -2.0f - float(i / 40) * 0.5f}; }

/// Unit u's centre after its walk in frame f: allies toward -z, enemies toward +z, and in one
/// frame of twenty a sideways step.
inline engine::Vec3 Walk(engine::Vec3 p, bool ally, int64_t u, int64_t f) {
  p.z += (ally ? -kWalkSpeed : kWalkSpeed) * kStep;
  if ((f + u) % 20 == 0) p.x += float(((u * 7919 + f * 104729) % 2001) - 1000) * 0.0012f * kStep;
  return p;
}

struct Ray {
  engine::Vec3 direction;
  float length;
};
inline const Ray kRays[3] = {
    {{0, 0, -1}, 0.2f},
    {glm::normalize(engine::Vec3{1, 0, -1}), 0.3f},
    {glm::normalize(engine::Vec3{-1, 0, -1}), 0.3f},
};

struct Result {
  double msPerFrame = 0;
  int64_t hits = 0;
  double allocationsPerFrame = 0;  ///< operator new calls in the timed frames, per frame
};

Result RunEngine(int n);
Result RunFloor(int n);

/// Where the timed frames' milliseconds come from: the benchmark thread's own CPU time (the
/// default: on a shared machine, time spent waiting for a core is not the program's), or the
/// wall clock.
enum class Clock { Cpu, Wall };
inline Clock gClock = Clock::Cpu;
inline double NowMs() {
  timespec t{};
  clock_gettime(gClock == Clock::Cpu ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

}  // namespace crowd
