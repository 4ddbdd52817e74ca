#include "game/economy/InstantSaveObject.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace {
constexpr const char* kExpected =
    "expected one JSON object of whole numbers: level, coin, rewardPowerUp, fireRatePowerUp, giantPowerUp";

void Read(const nlohmann::json& record, const char* member, int32_t& out) {
  auto it = record.find(member);
  if (it == record.end()) return;
  if (!it->is_number_integer())
    throw std::invalid_argument(std::string("'") + member + "' is " + it->dump() + ", not a whole number; " + kExpected);
  const int64_t value = it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())
                            ? std::numeric_limits<int64_t>::max()
                            : it->get<int64_t>();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw std::invalid_argument(std::string("'") + member + "' is " + it->dump() + ", out of the 32-bit range");
  out = static_cast<int32_t>(value);
}
}  // namespace

InstantSaveObject InstantSaveObject::FromJson(const std::string& text) {
  nlohmann::json record;
  try {
    record = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(std::string("not valid JSON (") + e.what() + "); " + kExpected);
  }
  if (!record.is_object()) throw std::invalid_argument(std::string("a JSON ") + record.type_name() + "; " + kExpected);
  InstantSaveObject save;
  Read(record, "level", save.level);
  Read(record, "coin", save.coin);
  Read(record, "rewardPowerUp", save.rewardPowerUp);
  Read(record, "fireRatePowerUp", save.fireRatePowerUp);
  Read(record, "giantPowerUp", save.giantPowerUp);
  return save;
}

int32_t InstantSaveObject::Fingerprint() const {
  const std::string canonical = "level=" + std::to_string(level) + ",coin=" + std::to_string(coin) +
                                ",rewardPowerUp=" + std::to_string(rewardPowerUp) +
                                ",fireRatePowerUp=" + std::to_string(fireRatePowerUp) +
                                ",giantPowerUp=" + std::to_string(giantPowerUp);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : canonical) hash = (hash ^ c) * 16777619u;
  return static_cast<int32_t>(hash & 0x7fffffffu) | 1;
}
