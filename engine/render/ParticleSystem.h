#pragma once
// ParticleSystem: sprites emitted in bursts and continuously, each living for its lifetime,
// moving with its start speed and gravity, and changing colour and size over its life.
// Simulated in Update with game time, with or without a window; drawn as camera-facing
// sprites, all systems with the same texture and blending in one draw call.
//
// Playing: emits for `duration` seconds, then again from the start when `looping`. Not looping,
// it stops emitting after `duration` and stops playing once its last particle is gone.

#include <cstdint>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Material.h"

namespace engine {

HW_ENUM(ParticleShape, Sphere, Hemisphere, Cone, Box)
HW_ENUM(ParticleSpace, World, Local)

/// A number of particles emitted at once, `time` seconds into each cycle.
struct ParticleBurst {
  HW_RECORD(ParticleBurst);
  float time = 0.0f;
  int count = 10;
};

class ParticleSystem : public Component {
  HW_COMPONENT(ParticleSystem, Component)
 public:
  static void DeclareFields(Fields<ParticleSystem>& f);

  // Main.
  float duration = 1.0f;              ///< seconds of one emission cycle
  bool looping = true;
  bool playOnAwake = true;
  Vec2 startLifetime{1.0f, 1.0f};     ///< seconds, picked between x and y for each particle
  Vec2 startSpeed{2.0f, 3.0f};        ///< world units per second
  Vec2 startSize{0.2f, 0.3f};         ///< world units
  engine::Color startColor{1, 1, 1, 1};
  engine::Color endColor{1, 1, 1, 0}; ///< colour reached at the end of a life (alpha 0 fades out)
  float endSize = 1.0f;               ///< size at the end of a life, times the start size
  float gravityModifier = 0.0f;       ///< times 9.81 units per second squared, downward
  float drag = 0.0f;                  ///< fraction of speed lost per second
  int maxParticles = 500;
  ParticleSpace simulationSpace = ParticleSpace::World;
  // Emission.
  float rateOverTime = 10.0f;         ///< particles per second while emitting
  std::vector<ParticleBurst> bursts;
  // Shape.
  ParticleShape shape = ParticleShape::Cone;
  float radius = 0.1f;                ///< of the emitting sphere, cone base or box half size
  float angle = 25.0f;                ///< cone half angle, degrees, around the object's up axis
  // Look.
  AssetRef<Material> material;        ///< texture and blending; none: soft round sprites, alpha blended

  void Play();
  /// Stops emitting; live particles finish their lives unless `clear`.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  /// Emits `count` particles at once, playing or not.
  void Emit(int count);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  bool isStopped() const { return !playing_ && particles_.empty(); }
  /// Seconds into the current emission cycle.
  float cycleTime() const { return cycleTime_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  struct Particle {
    Vec3 position;   ///< world, or local to the object in Local space
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.2f;
  };
  const std::vector<Particle>& particles() const { return particles_; }
  /// Colour and size of a particle now, from its age.
  engine::Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;
  /// World position of a particle.
  Vec3 WorldPosition(const Particle& p) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  /// Advances the simulation by `dt` seconds (Update calls it with the frame's game time).
  void Simulate(float dt);

  int registryIndex = -1;

 private:
  void EmitOne();
  float Next01();
  /// Most particles alive at once while playing, as the settings allow (at most maxParticles).
  int PeakCount() const;

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float cycleTime_ = 0.0f;
  float emitDebt_ = 0.0f;       ///< fraction of a particle owed by rateOverTime
  uint64_t rng_ = 0;            ///< own random stream: particles never disturb the game's draws
};

}  // namespace engine
