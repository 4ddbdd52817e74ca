#include <exception>

#include <nlohmann/json.hpp>

#include "engine/platform/Prefs.h"
#include "fuzz/inputs/FuzzInputs.h"
#include "game/economy/SaveLoader.h"

namespace {
// What a member should read as: the record's own number when it is a 32-bit integer.
bool Expected(const nlohmann::json& record, const char* member, int64_t& out) {
  auto it = record.find(member);
  if (it == record.end()) return out = 0, true;
  if (it->is_number_unsigned()) {
    const uint64_t u = it->get<uint64_t>();
    if (u > static_cast<uint64_t>(INT32_MAX)) return false;
    return out = static_cast<int64_t>(u), true;
  }
  if (!it->is_number_integer()) return false;
  out = it->get<int64_t>();
  return out >= INT32_MIN && out <= INT32_MAX;
}
}  // namespace

FuzzOutcome RunTransferFuzzInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  InstantSaveObject save;
  try {
    save = InstantSaveObject::FromJson(text);
  } catch (const std::exception& e) {
    // The boot catches whatever is thrown; what matters is that it says what was wrong.
    if (std::string(e.what()).empty()) FuzzBroken("transfer", "a refusal without a reason");
    return FuzzOutcome::Refused;
  }
  // Accepted: every member reads exactly as the record wrote it, never wrapped.
  const nlohmann::json record = nlohmann::json::parse(text);
  const std::pair<const char*, int32_t> members[] = {{"level", save.level},
                                                     {"coin", save.coin},
                                                     {"rewardPowerUp", save.rewardPowerUp},
                                                     {"fireRatePowerUp", save.fireRatePowerUp},
                                                     {"giantPowerUp", save.giantPowerUp}};
  for (const auto& [member, value] : members) {
    int64_t expected = 0;
    if (!Expected(record, member, expected))
      FuzzBroken("transfer", std::string("accepted '") + member + "' = " + record[member].dump() + ", not a 32-bit integer");
    if (expected != value)
      FuzzBroken("transfer", std::string("'") + member + "' read as " + std::to_string(value) + ", the record says " +
                                 std::to_string(expected));
  }
  // On a fresh store a value is written only where it is more than the economy starts with (0
  // coins and levels, upgrade level 1); what is not written reads back as the store's 0.
  engine::Prefs prefs;
  SaveLoader::LoadSave(prefs, save);
  const InstantSaveObject back = SaveLoader::GetSave(prefs);
  const auto taken = [](int32_t value, int32_t economyStart) { return value > economyStart ? value : 0; };
  if (back.level != taken(save.level, 0) || back.coin != taken(save.coin, 0) ||
      back.rewardPowerUp != taken(save.rewardPowerUp, 1) || back.fireRatePowerUp != taken(save.fireRatePowerUp, 1) ||
      back.giantPowerUp != taken(save.giantPowerUp, 1))
    FuzzBroken("transfer", "the preferences do not hold what the record raised");
  return FuzzOutcome::Loaded;
}
