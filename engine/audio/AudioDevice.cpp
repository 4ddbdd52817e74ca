#include "engine/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

AudioDevice* currentDevice = nullptr;  // whose context OpenAL's calls go to

LPALCLOOPBACKOPENDEVICESOFT LoopbackOpen() {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
  return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

LPALCRENDERSAMPLESSOFT RenderSamples() {
  static const auto fn =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  return fn;
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::OpenOutput() {
  if (ALCdevice* device = alcOpenDevice(nullptr)) {
    ALCint rate = 44100;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    if (auto out = Create(Kind::Output, device, rate > 0 ? rate : 44100)) return out;
  }
  // No sound card is normal on servers and in CI: the game goes on with a device that mixes
  // into nothing, so this is not worth more than a line.
  Log::Info("audio: no sound output, mixing into a loopback device");
  return OpenLoopback();
}

std::unique_ptr<AudioDevice> AudioDevice::OpenLoopback(int sampleRate) {
  const auto open = LoopbackOpen();
  if (!open || !RenderSamples()) {
    Log::Warning("audio: this OpenAL has no loopback devices; sound is off");
    return nullptr;
  }
  ALCdevice* device = open(nullptr);
  if (!device) {
    Log::Warning("audio: cannot open a loopback device; sound is off");
    return nullptr;
  }
  return Create(Kind::Loopback, device, sampleRate);
}

std::unique_ptr<AudioDevice> AudioDevice::Create(Kind kind, ALCdevice* device, int sampleRate) {
  std::vector<ALCint> attrs;
  if (kind == Kind::Loopback) {
    // Plain stereo with no head-related filtering or limiter, whatever the user's OpenAL
    // configuration says, so what tests measure is what the sources asked for.
    attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, sampleRate,
             ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
  }
  attrs.push_back(0);
  ALCcontext* context = alcCreateContext(device, attrs.data());
  if (!context) {
    Log::Warning(std::string("audio: cannot create a context (ALC error ") + std::to_string(alcGetError(device)) + ")");
    alcCloseDevice(device);
    return nullptr;
  }
  return std::unique_ptr<AudioDevice>(new AudioDevice(kind, device, context, sampleRate));
}

AudioDevice::AudioDevice(Kind kind, ALCdevice* device, ALCcontext* context, int sampleRate)
    : kind_(kind), device_(device), context_(context), sampleRate_(sampleRate) {
  const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
  description_ = name ? name : "";
  ALCint mono = 0;
  alcGetIntegerv(device_, ALC_MONO_SOURCES, 1, &mono);
  maxSources_ = mono > 0 ? mono : 32;
  MakeCurrent();
  // Positional sounds fade as the usual inverse-distance law between their minimum and
  // maximum distances; 2D sounds switch rolloff off per source.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
}

AudioDevice::~AudioDevice() {
  for (AudioSystem* user : std::vector<AudioSystem*>(users_)) user->DeviceClosing();
  if (currentDevice == this) {
    alcMakeContextCurrent(nullptr);
    currentDevice = nullptr;
  }
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

void AudioDevice::MakeCurrent() {
  if (currentDevice == this) return;
  alcMakeContextCurrent(context_);
  currentDevice = this;
}

void AudioDevice::Render(float* out, int frames) {
  if (kind_ != Kind::Loopback || frames <= 0) return;
  RenderSamples()(device_, out, frames);
}

void AudioDevice::Advance(double seconds) {
  if (kind_ != Kind::Loopback || !(seconds > 0.0)) return;
  pendingFrames_ += seconds * sampleRate_;
  const double whole = std::floor(pendingFrames_);
  pendingFrames_ -= whole;
  // A long hitch (a debugger stop) must not turn into minutes of mixing.
  int frames = static_cast<int>(std::min(whole, static_cast<double>(sampleRate_)));
  while (frames > 0) {
    const int chunk = std::min(frames, 4096);
    scratch_.resize(static_cast<size_t>(chunk) * 2);
    Render(scratch_.data(), chunk);
    if (capturing_) captured_.insert(captured_.end(), scratch_.begin(), scratch_.end());
    frames -= chunk;
  }
}

void AudioDevice::StartCapture() {
  capturing_ = true;
  captured_.clear();
}

std::vector<float> AudioDevice::TakeCapture() {
  std::vector<float> out;
  out.swap(captured_);
  return out;
}

}  // namespace engine
