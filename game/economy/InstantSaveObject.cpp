/*
 * Turns the text of a JSON object into an InstantSaveObject by passing each of its five members
 * through one checked reader; members under other names are ignored.
 */
#include "game/economy/InstantSaveObject.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace {
// Leaves `out` as it was when the member is absent, which is how a missing value stays 0. A number
// written as 2.0 is a float to the JSON library and is refused. Non-negative integers are parsed
// as unsigned, so 18446744073709551615 has to be caught before the signed read, which would turn
// it into -1.
void Read(const nlohmann::json& record, const char* member, int32_t& out) {
  auto it = record.find(member);
  if (it == record.end()) return;
  if (!it->is_number_integer()) throw std::invalid_argument(std::string("instant save: '") + member + "' is not a whole number");
  // Numbers past the signed 64-bit range would wrap into small ones when read as such.
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    throw std::out_of_range(std::string("instant save: '") + member + "' is out of range");
  const int64_t value = it->get<int64_t>();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw std::out_of_range(std::string("instant save: '") + member + "' is out of range");
  out = static_cast<int32_t>(value);
}
}  // namespace

InstantSaveObject InstantSaveObject::FromJson(const std::string& text) {
  const nlohmann::json record = nlohmann::json::parse(text);  // throws on bad text
  if (!record.is_object()) throw std::invalid_argument("instant save: not a JSON object");
  InstantSaveObject save;
  Read(record, "level", save.level);
  Read(record, "coin", save.coin);
  Read(record, "rewardPowerUp", save.rewardPowerUp);
  Read(record, "fireRatePowerUp", save.fireRatePowerUp);
  Read(record, "giantPowerUp", save.giantPowerUp);
  return save;
}
