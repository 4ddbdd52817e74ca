#pragma once
// RIFF/WAVE reading and writing. Sounds are kept as signed 16-bit PCM, interleaved, whatever
// the file held: that is what every OpenAL implementation plays without extensions, and our
// effects are short enough that the memory does not matter.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct PcmSound {
  int sampleRate = 44100;          ///< frames per second
  int channels = 1;                ///< 1 (mono) or 2 (stereo, left first)
  std::vector<int16_t> samples;    ///< interleaved; samples.size() / channels frames

  int64_t frameCount() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
  double seconds() const { return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0; }
};

/// Parses a WAVE file: integer PCM of 8, 16, 24 or 32 bits or 32-bit float, plain or in the
/// extensible header, mono or stereo. Unknown chunks are skipped. On failure returns false and
/// says what is wrong in `error`; `out` is then left unchanged.
bool ParseWav(std::span<const uint8_t> bytes, PcmSound& out, std::string& error);
/// Reads and parses a file; the error names the file.
bool ReadWavFile(const std::string& path, PcmSound& out, std::string& error);

/// A canonical 44-byte-header, 16-bit PCM WAVE file.
std::vector<uint8_t> EncodeWav(const PcmSound& sound);
bool WriteWavFile(const std::string& path, const PcmSound& sound, std::string& error);

}  // namespace engine
