/*
 * Checks the WAV reader and writer in memory, without touching the disk. WavBuilder puts files
 * together byte by byte, so ParseWav is measured against the format itself; a second test sends a
 * sound through EncodeWav and back. The last test feeds damaged or unsupported files and expects a
 * matching reason, with the output left untouched. A data chunk cut in the middle of a sample is
 * the exception: it loads with the whole samples it has.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio/WavFile.h"

using namespace engine;

namespace {

// A WAVE file written by hand, so the reader is checked against the format, not against our writer.
struct WavBuilder {
  std::vector<uint8_t> bytes;
  // push_back rather than insert: GCC 12 warns falsely about inserting into an empty vector.
  void Tag(const char* t) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(t[i]));
  }
  // Writes the low byte first, as the format requires: 0x1234 becomes 34 12.
  void U16(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  // The low half goes first, so 0x00010002 becomes 02 00 01 00.
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Raw(const std::vector<uint8_t>& b) {
    for (uint8_t v : b) bytes.push_back(v);
  }

  // Builds a whole file: the RIFF header, an optional junk chunk, the format chunk and the data.
  // The values are not checked, which lets the tests ask for files no writer should produce, such
  // as 12-bit samples or a rate of zero.
  static WavBuilder Make(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                         const std::vector<uint8_t>& data, bool extensible = false, bool junkFirst = false) {
    WavBuilder w;
    w.Tag("RIFF");
    w.U32(0);  // patched below
    w.Tag("WAVE");
    if (junkFirst) {
      w.Tag("LIST");
      // The size says 3 but 4 bytes follow. A reader that ignored the padding would look for the
      // next chunk one byte too early.
      w.U32(3);  // odd: padded to 4
      w.Raw({1, 2, 3, 0});
    }
    w.Tag("fmt ");
    // The extensible form adds 24 bytes to the basic 16: a 2-byte count and the 22 bytes it
    // announces.
    w.U32(extensible ? 40 : 16);
    // 0xFFFE marks the extensible form; the real format number then comes further down.
    w.U16(extensible ? 0xFFFE : format);
    w.U16(channels);
    w.U32(rate);
    // Bytes per second: 44100 Hz, 2 channels and 16 bits give 176400. The next field is the size
    // of one frame, here 4.
    w.U32(rate * channels * bits / 8);
    w.U16(channels * bits / 8);
    w.U16(bits);
    if (extensible) {
      // Counts what follows: 2 bytes of bits, 4 of channel mask, 2 of format and 14 raw bytes make
      // 22.
      w.U16(22);
      w.U16(bits);
      // The speaker mask: 3 is front left plus front right, 4 is front centre.
      w.U32(channels == 2 ? 3 : 4);
      w.U16(format);
      w.Raw({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    }
    w.Tag("data");
    w.U32(static_cast<uint32_t>(data.size()));
    w.Raw(data);
    // The RIFF size leaves out the tag and the size field itself, hence the 8. memcpy uses the
    // machine's byte order, which matches U32 on a little-endian host.
    const uint32_t riff = static_cast<uint32_t>(w.bytes.size() - 8);
    std::memcpy(w.bytes.data() + 4, &riff, 4);
    return w;
  }
};

// Copies the floats' bit patterns in the machine's byte order, which is the file's order on a
// little-endian host.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
  std::vector<uint8_t> out;
  for (float f : values) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    for (uint8_t v : b) out.push_back(v);
  }
  return out;
}

}  // namespace

TEST(WavFile, EveryReadableEncodingBecomesSixteenBitSamples) {
  struct Case {
    const char* what;
    WavBuilder file;
    int channels;
    std::vector<int16_t> expected;
  };
  // How the expected values come about: 8-bit samples are centred on 128, so 255 gives 127 * 256 =
  // 32512. The 24-bit bytes FF 34 12 are 0x1234FF, of which the top 16 bits are 0x1234. A float is
  // scaled by 32767, so 0.5 gives 16383.5, rounded to 16384, and -2 is clamped to -1 and becomes
  // -32767.
  const Case cases[] = {
      {"16-bit mono", WavBuilder::Make(1, 1, 22050, 16, {0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12}), 1, {-32768, 32767, 0x1234}},
      {"8-bit is unsigned", WavBuilder::Make(1, 1, 8000, 8, {0, 128, 255}), 1, {-32768, 0, 32512}},
      {"24-bit keeps the top bits", WavBuilder::Make(1, 1, 48000, 24, {0xFF, 0x34, 0x12, 0x00, 0x00, 0x80}), 1,
       {0x1234, -32768}},
      {"32-bit integer", WavBuilder::Make(1, 2, 44100, 32, {0, 0, 0x34, 0x12, 0, 0, 0x00, 0x80}), 2, {0x1234, -32768}},
      {"float is clamped", WavBuilder::Make(3, 1, 44100, 32, FloatBytes({0.5f, -2.0f, 1.0f})), 1, {16384, -32767, 32767}},
      {"extensible PCM", WavBuilder::Make(1, 2, 44100, 16, {1, 0, 2, 0}, true), 2, {1, 2}},
      {"unknown chunks are skipped, odd ones padded", WavBuilder::Make(1, 1, 44100, 16, {5, 0}, false, true), 1, {5}},
  };
  for (const Case& c : cases) {
    PcmSound s;
    std::string error;
    ASSERT_TRUE(ParseWav(c.file.bytes, s, error)) << c.what << ": " << error;
    EXPECT_EQ(s.channels, c.channels) << c.what;
    EXPECT_EQ(s.samples, c.expected) << c.what;
  }
}

TEST(WavFile, WhatWeWriteReadsBackTheSame) {
  PcmSound s;
  s.sampleRate = 32000;
  s.channels = 2;
  s.samples = {0, 1, -1, 32767, -32768, 1234};
  const std::vector<uint8_t> bytes = EncodeWav(s);
  // 44 bytes of header (12 for RIFF, 24 for the format chunk, 8 for the data chunk's head) and six
  // samples of 2 bytes.
  EXPECT_EQ(bytes.size(), 44u + 12u);
  PcmSound back;
  std::string error;
  ASSERT_TRUE(ParseWav(bytes, back, error)) << error;
  EXPECT_EQ(back.sampleRate, 32000);
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.samples, s.samples);
  // Six samples in two channels are three frames, and the length counts frames.
  EXPECT_DOUBLE_EQ(back.seconds(), 3.0 / 32000);
}

TEST(WavFile, BadFilesAreRefusedWithTheReason) {
  auto truncatedData = WavBuilder::Make(1, 1, 44100, 16, {1, 0, 2, 0, 3, 0});
  // Five of six bytes remain: samples 1 and 2 are whole and the 3 is lost.
  truncatedData.bytes.resize(truncatedData.bytes.size() - 1);  // half of the last sample is missing
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;  // empty: must load
  };
  const Case cases[] = {
      {"empty", {}, "not a RIFF/WAVE"},
      {"another RIFF", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF/WAVE"},
      {"no chunks", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no format chunk"},
      {"compressed", WavBuilder::Make(2, 1, 44100, 4, {0, 0}).bytes, "unsupported encoding 2"},
      {"six channels", WavBuilder::Make(1, 6, 44100, 16, {}).bytes, "6 channels"},
      {"12-bit", WavBuilder::Make(1, 1, 44100, 12, {}).bytes, "12-bit"},
      {"64-bit float", WavBuilder::Make(3, 1, 44100, 64, {}).bytes, "64-bit"},
      {"rate zero", WavBuilder::Make(1, 1, 0, 16, {}).bytes, "sample rate 0"},
      {"a cut data chunk keeps its whole samples", truncatedData.bytes, ""},
  };
  for (const Case& c : cases) {
    PcmSound s;
    // A marker value: a refusal has to leave it in place and a success has to replace it.
    s.samples = {42};
    std::string error;
    const bool ok = ParseWav(c.bytes, s, error);
    if (*c.error) {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
      EXPECT_EQ(s.samples, std::vector<int16_t>{42}) << c.what << ": a refused file leaves the output alone";
    } else {
      EXPECT_TRUE(ok) << c.what << ": " << error;
      EXPECT_EQ(s.samples, (std::vector<int16_t>{1, 2})) << c.what;
    }
  }
  // The format chunk claims more than the file holds.
  auto shortFmt = WavBuilder::Make(1, 1, 44100, 16, {});
  // Twenty bytes end right after the format chunk's tag and size (12 + 8), so it promises 16 bytes
  // and has none.
  shortFmt.bytes.resize(20);
  PcmSound s;
  std::string error;
  EXPECT_FALSE(ParseWav(shortFmt.bytes, s, error));
  EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}
