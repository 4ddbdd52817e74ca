/*
 * Parses the bytes as a WAVE file into a sound that already holds data. A refusal must leave that
 * sound untouched, and an accepted one must survive being encoded and parsed again.
 */
#include "engine/audio/WavFile.h"
#include "fuzz/inputs/FuzzInputs.h"

using namespace engine;

FuzzOutcome RunWavFuzzInput(const uint8_t* data, size_t size) {
  PcmSound sound;
  // Filled beforehand so that a parser that clears or half fills the samples before refusing is
  // noticed.
  sound.samples = {1, 2, 3};
  const PcmSound before = sound;
  std::string error;
  if (!ParseWav(std::span<const uint8_t>(data, size), sound, error)) {
    if (error.empty()) FuzzBroken("wav", "a refusal without a reason");
    if (sound.samples != before.samples || sound.channels != before.channels || sound.sampleRate != before.sampleRate)
      FuzzBroken("wav", "a refused file changed the sound it was read into");
    return FuzzOutcome::Refused;
  }
  if (sound.channels != 1 && sound.channels != 2) FuzzBroken("wav", "accepted " + std::to_string(sound.channels) + " channels");
  if (sound.sampleRate <= 0) FuzzBroken("wav", "accepted a sample rate of " + std::to_string(sound.sampleRate));
  // Channels are 1 or 2 by now, so this never divides by zero; 5 samples in 2 channels would leave
  // one over.
  if (sound.samples.size() % sound.channels != 0) FuzzBroken("wav", "a partial frame of samples");
  // What we write, we read back sample for sample.
  PcmSound again;
  if (!ParseWav(EncodeWav(sound), again, error)) FuzzBroken("wav", "an encoded sound does not parse: " + error);
  if (again.samples != sound.samples || again.channels != sound.channels || again.sampleRate != sound.sampleRate)
    FuzzBroken("wav", "an encoded sound reads back differently");
  return FuzzOutcome::Loaded;
}
