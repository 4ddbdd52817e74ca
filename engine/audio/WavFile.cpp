/*
 * Converts between RIFF/WAVE bytes and interleaved 16-bit samples. ParseWav walks the chunks,
 * noting the format fields and where the sample data lies, checks the combination only after the
 * walk, and then decodes into a local sound that replaces the caller's at the very end. EncodeWav
 * goes the other way with one fixed header layout. ReadWavFile and WriteWavFile wrap these two
 * with file access and put the path in front of the error. Numbers are assembled byte by byte, so
 * the host's byte order does not matter.
 */
#include "engine/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Widens each byte to unsigned before shifting: as a plain int, a top byte of 0x80 or more shifted
// by 24 would not fit. The caller must have checked that four bytes are there.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// Scales by 32767 on both sides, so -32768 never comes out. Infinities and overshoots clamp to
// full scale; 0.5 gives 16383.5, which rounds to 16384.
int16_t FromFloat(float f) {
  // Must come before the clamp, which would let NaN through to lround, where the result is
  // unspecified.
  if (!(f == f)) return 0;  // NaN
  const float clamped = std::clamp(f, -1.0f, 1.0f);
  return static_cast<int16_t>(std::lround(clamped * 32767.0f));
}

// One sample of the given encoding at `p` as 16-bit.
int16_t Decode(const uint8_t* p, uint16_t format, int bits) {
  if (format == kFormatFloat) {
    float f;
    uint32_t raw = U32(p);
    std::memcpy(&f, &raw, sizeof f);
    return FromFloat(f);
  }
  switch (bits) {
    // Silence is 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    case 8: return static_cast<int16_t>((static_cast<int>(p[0]) - 128) << 8);  // 8-bit WAVE is unsigned
    case 16: return static_cast<int16_t>(U16(p));
    case 24: return static_cast<int16_t>(U16(p + 1));  // keep the top 16 of 24 bits
    // ParseWav has already refused other widths, so only 32-bit integers get here; the low two
    // bytes are dropped without rounding.
    default: return static_cast<int16_t>(U16(p + 2));  // 32
  }
}

}  // namespace

bool ParseWav(std::span<const uint8_t> bytes, PcmSound& out, std::string& error) {
  const size_t size = bytes.size();
  const uint8_t* b = bytes.data();
  // The size test comes first, so both tag reads stay inside the buffer. The comma expression
  // stores the message and then yields false.
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return error = "not a RIFF/WAVE file", false;

  bool haveFormat = false;
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;

  size_t pos = 12;
  // A round needs a whole 8-byte chunk header, which also keeps `available` from wrapping below
  // zero. Fewer than eight stray bytes at the end are ignored.
  while (pos + 8 <= size) {
    const uint8_t* chunk = b + pos;
    const size_t chunkSize = U32(chunk + 4);
    const size_t bodyStart = pos + 8;
    const size_t available = size - bodyStart;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Unlike the data chunk, this one must be complete: the fields read below reach up to byte
      // 15 of the body.
      if (chunkSize < 16 || chunkSize > available) return error = "the format chunk is truncated", false;
      const uint8_t* f = b + bodyStart;
      format = U16(f);
      channels = U16(f + 2);
      rate = U32(f + 4);
      blockAlign = U16(f + 12);
      bits = U16(f + 14);
      if (format == kFormatExtensible) {
        if (chunkSize < 40) return error = "the extensible format chunk is truncated", false;
        format = U16(f + 24);  // the first two bytes of the sub-format GUID are the plain format code
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Writers that stream sometimes leave the size unset or too large: take what is there.
      data = b + bodyStart;
      dataSize = std::min(chunkSize, available);
      // When the data precedes the format, the walk has to go on to find the format chunk.
      if (haveFormat) break;
    }
    if (chunkSize > available) break;
    // A 5-byte chunk at offset 12 has its body at 20 and its padding at 25, so the next header is
    // at 26.
    pos = bodyStart + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
  }

  if (!haveFormat) return error = "no format chunk", false;
  if (!data) return error = "no data chunk", false;
  if (format != kFormatPcm && format != kFormatFloat)
    return error = "unsupported encoding " + std::to_string(format) + " (only PCM and 32-bit float are read)", false;
  if (channels != 1 && channels != 2)
    return error = std::to_string(channels) + " channels (only mono and stereo are played)", false;
  const bool bitsOk = format == kFormatFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!bitsOk) return error = std::to_string(bits) + "-bit samples are not supported in this encoding", false;
  if (rate < 1000 || rate > 384000) return error = "sample rate " + std::to_string(rate) + " is out of range", false;
  const int bytesPerSample = bits / 8;
  // Besides catching contradictory headers (16-bit stereo must say 4), this guarantees a nonzero
  // divisor below and that the decoded samples lie within the data.
  if (blockAlign != bytesPerSample * channels)
    return error = "block size " + std::to_string(blockAlign) + " does not match the sample format", false;

  // Integer division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames, or 4
  // samples.
  const size_t frames = dataSize / blockAlign;
  PcmSound sound;
  sound.sampleRate = static_cast<int>(rate);
  sound.channels = channels;
  sound.samples.resize(frames * channels);
  for (size_t i = 0; i < sound.samples.size(); ++i) sound.samples[i] = Decode(data + i * bytesPerSample, format, bits);
  out = std::move(sound);
  return true;
}

bool ReadWavFile(const std::string& path, PcmSound& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = path + ": cannot be opened", false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  if (!ParseWav(bytes, out, why)) return error = path + ": " + why, false;
  return true;
}

std::vector<uint8_t> EncodeWav(const PcmSound& sound) {
  const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
  const uint16_t channels = static_cast<uint16_t>(sound.channels);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, hence 44 - 8 = 36 header bytes; 100
  // samples give 236.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, channels);
  Put32(out, static_cast<uint32_t>(sound.sampleRate));
  // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
  Put32(out, static_cast<uint32_t>(sound.sampleRate) * channels * 2);
  Put16(out, static_cast<uint16_t>(channels * 2));
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : sound.samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

bool WriteWavFile(const std::string& path, const PcmSound& sound, std::string& error) {
  const std::vector<uint8_t> bytes = EncodeWav(sound);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return error = path + ": cannot be written", false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) return error = path + ": writing failed", false;
  return true;
}

}  // namespace engine
