/*
 * Emits, moves and retires particles held in one vector, and registers the component with the
 * scene's RenderSystem while it is enabled. Play resets the cycle, and Update feeds game time to
 * Simulate, which first ages and moves the live particles, then emits for the elapsed time through
 * Emit and EmitOne. When a cycle ends without looping, emitting_ drops at once but playing_ holds
 * until no particle remains.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderSystem.h"

namespace engine {

HW_REGISTER_COMPONENT(ParticleSystem);

void ParticleBurst::DeclareFields(Fields<ParticleBurst>& f) {
  f.Add("time", &ParticleBurst::time);
  f.Add("count", &ParticleBurst::count);
}

void ParticleSystem::DeclareFields(Fields<ParticleSystem>& f) {
  f.Add("duration", &ParticleSystem::duration);
  f.Add("looping", &ParticleSystem::looping);
  f.Add("playOnAwake", &ParticleSystem::playOnAwake);
  f.Add("startLifetime", &ParticleSystem::startLifetime);
  f.Add("startSpeed", &ParticleSystem::startSpeed);
  f.Add("startSize", &ParticleSystem::startSize);
  f.Add("startColor", &ParticleSystem::startColor);
  f.Add("endColor", &ParticleSystem::endColor);
  f.Add("endSize", &ParticleSystem::endSize);
  f.Add("gravityModifier", &ParticleSystem::gravityModifier);
  f.Add("drag", &ParticleSystem::drag);
  f.Add("maxParticles", &ParticleSystem::maxParticles);
  f.Add("simulationSpace", &ParticleSystem::simulationSpace);
  f.Add("rateOverTime", &ParticleSystem::rateOverTime);
  f.Add("bursts", &ParticleSystem::bursts);
  f.Add("shape", &ParticleSystem::shape);
  f.Add("radius", &ParticleSystem::radius);
  f.Add("angle", &ParticleSystem::angle);
  f.Add("material", &ParticleSystem::material);
}

float ParticleSystem::Next01() {
  // splitmix64: cheap, and every system has its own repeatable stream.
  uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // The top 24 bits fit a float exactly, so the result starts at 0 and never reaches 1.
  return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::Awake() {
  rng_ = (static_cast<uint64_t>(id().index) << 32) ^ 0x5eedf00dull;
  if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() { RenderSystem::Of(scene()).Add(*this); }
void ParticleSystem::OnDisable() {
  if (RenderSystem* rs = scene().FindSystem<RenderSystem>()) rs->Remove(*this);
}

void ParticleSystem::Play() {
  // Does nothing in mid-emission. Once emission has ended the cycle restarts, and particles still
  // alive stay.
  if (playing_ && emitting_) return;
  // Room for as many particles as the system can have alive at once, made when it first plays,
  // so that emitting does not grow the buffer a step at a time during play.
  if (particles_.capacity() == 0) particles_.reserve(static_cast<size_t>(PeakCount()));
  playing_ = emitting_ = true;
  cycleTime_ = 0.0f;
  emitDebt_ = 0.0f;
  // Bursts at the very start show in the frame Play is called, not one frame later.
  for (const ParticleBurst& b : bursts)
    if (b.time <= 0.0f) Emit(b.count);
}

int ParticleSystem::PeakCount() const {
  const float longest = std::max(startLifetime.x, startLifetime.y);
  float perCycle = 0.0f;
  for (const ParticleBurst& b : bursts) perCycle += static_cast<float>(std::max(0, b.count));
  // Bursts of every cycle a particle can outlive, and what the rate emits over a lifetime.
  const float cycles = looping && duration > 0.0f ? std::ceil(longest / duration) + 1.0f : 1.0f;
  // Lifetime 2.5, looping duration 1, one burst of 10 and rate 10 give 10 * 4 cycles + 25 + 1 =
  // 66, before the maxParticles limit.
  const float peak = perCycle * cycles + std::max(0.0f, rateOverTime) * longest + 1.0f;
  return static_cast<int>(std::clamp(peak, 0.0f, static_cast<float>(std::max(0, maxParticles))));
}

void ParticleSystem::Stop(bool clear) {
  playing_ = emitting_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  auto range = [&](Vec2 r) { return r.x + (r.y - r.x) * Next01(); };
  Vec3 dir{0, 1, 0}, pos{0, 0, 0};
  const float u = Next01() * 2.0f * Mathf::PI;
  switch (shape) {
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere: {
      // A uniform height on the unit sphere spreads directions evenly over its surface; the cube
      // root below then fills the volume evenly instead of crowding the centre.
      const float z = Next01() * 2.0f - 1.0f, r = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = {r * std::cos(u), z, r * std::sin(u)};
      if (shape == ParticleShape::Hemisphere) dir.y = std::fabs(dir.y);
      pos = dir * radius * std::cbrt(Next01());
      break;
    }
    case ParticleShape::Cone: {
      // The clamp keeps tan finite. Direction and base position share the angle u, so particles
      // starting off centre also lean outward; the square roots spread them evenly over the disc.
      const float spread = std::tan(Mathf::Clamp(angle, 0.0f, 89.0f) * Mathf::Deg2Rad) * std::sqrt(Next01());
      dir = SafeNormalize({spread * std::cos(u), 1.0f, spread * std::sin(u)});
      const float rr = radius * std::sqrt(Next01());
      pos = {rr * std::cos(u), 0, rr * std::sin(u)};
      break;
    }
    case ParticleShape::Box:
      pos = Vec3{Next01() * 2 - 1, Next01() * 2 - 1, Next01() * 2 - 1} * radius;
      dir = {0, 1, 0};
      break;
  }
  Particle p;
  // ColorOf and SizeOf divide by the lifetime, so it must not be zero.
  p.lifetime = std::max(1e-3f, range(startLifetime));
  p.size = range(startSize);
  const Vec3 velocity = dir * range(startSpeed);
  if (simulationSpace == ParticleSpace::World) {
    // World particles are placed once and no longer follow the object; their velocity takes its
    // rotation only.
    p.position = transform().TransformPoint(pos);
    p.velocity = transform().rotation() * velocity;
  } else {
    p.position = pos;
    p.velocity = velocity;
  }
  particles_.push_back(p);
}

void ParticleSystem::Update() { Simulate(time().deltaTime); }

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0.0f) return;
  // Move and age what is alive; a dead particle's slot takes the last one.
  Vec3 gravity{0, -9.81f * gravityModifier, 0};
  // Local particles are stored in the object's frame, so world down is turned into that frame.
  if (simulationSpace == ParticleSpace::Local) gravity = glm::inverse(transform().rotation()) * gravity;
  // Drag 0.5 over 0.1 s keeps 0.95 of the velocity; the floor at 0 stops a long step from
  // reversing it.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = particles_.back();
      particles_.pop_back();
      // i stays put, since the particle moved into this slot has not been advanced yet.
      continue;
    }
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    ++i;
  }
  if (emitting_) {
    float remaining = dt;
    while (remaining > 0.0f && emitting_) {
      // A step that crosses the end of a cycle is cut there: dt 2.5 with duration 1 runs as 1, 1
      // and 0.5, so each cycle gets its own bursts.
      const float cycleLeft = std::max(0.0f, duration - cycleTime_);
      const float step = std::min(remaining, cycleLeft);
      const float from = cycleTime_;
      cycleTime_ += step;
      remaining -= step;
      for (size_t b = 0; b < bursts.size(); ++b)
        if (bursts[b].time > from && bursts[b].time <= cycleTime_) Emit(bursts[b].count);
      emitDebt_ += rateOverTime * step;
      // Whole particles are emitted and the fraction carries over: rate 25 over 0.1 s emits 2 and
      // keeps 0.5. The debt is paid even when maxParticles stops Emit, so no backlog builds up.
      const int n = static_cast<int>(emitDebt_);
      emitDebt_ -= static_cast<float>(n);
      Emit(n);
      if (cycleTime_ >= duration) {
        if (looping && duration > 0.0f) {
          // Bursts at time 0 fail the time > from test above, so each new cycle fires them here.
          cycleTime_ = 0.0f;
          for (const ParticleBurst& b : bursts)
            if (b.time <= 0.0f) Emit(b.count);
        } else {
          emitting_ = false;
        }
      }
    }
  }
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  const float t = Mathf::Clamp01(p.age / p.lifetime);
  return {Mathf::LerpUnclamped(startColor.r, endColor.r, t), Mathf::LerpUnclamped(startColor.g, endColor.g, t),
          Mathf::LerpUnclamped(startColor.b, endColor.b, t), Mathf::LerpUnclamped(startColor.a, endColor.a, t)};
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = Mathf::Clamp01(p.age / p.lifetime);
  // Start size 0.3 with endSize 2 is 0.45 at half life.
  return p.size * Mathf::LerpUnclamped(1.0f, endSize, t);
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return simulationSpace == ParticleSpace::World ? p.position : transform().TransformPoint(p.position);
}

}  // namespace engine
