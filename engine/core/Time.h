#pragma once
#include <cstdint>

namespace engine {

/// The scene's clock. The scene writes it at the start of each frame and around each physics
/// step; game code reads it and may set timeScale.
struct Time {
  float deltaTime = 0.0f;            ///< scaled seconds of this frame; during FixedUpdate, fixedDeltaTime
  float unscaledDeltaTime = 0.0f;    ///< seconds of this frame, ignoring timeScale
  float time = 0.0f;                 ///< scaled seconds since the scene began, at this frame
  double timeAsDouble = 0.0;         ///< the same, in double precision (what waits compare)
  float unscaledTime = 0.0f;         ///< unscaled seconds since the scene began
  double unscaledTimeAsDouble = 0.0;
  float realtimeSinceStartup = 0.0f; ///< what the frame source says has really elapsed
  float timeScale = 1.0f;            ///< 0 pauses game time and physics; set by game code
  float fixedDeltaTime = 0.02f;      ///< seconds per physics step
  float fixedTime = 0.0f;            ///< scaled time of the latest physics step
  float maximumDeltaTime = 1.0f / 3.0f;  ///< longer frames are cut to this, so physics never spirals
  int64_t frameCount = 0;            ///< number of this frame, from 1; between frames, the last one run
  bool inFixedStep = false;          ///< true during FixedUpdate, the physics step and trigger events
};

}  // namespace engine
