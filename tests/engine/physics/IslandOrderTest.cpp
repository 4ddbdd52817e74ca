/*
 * Sorts the same lists of island keys with Bullet's quickSort and with IslandOrder, and requires
 * the two results to agree in every place. Quicksort isn't stable, so entries of one island may
 * leave in another order than they came; matching keys alone would not show that the ties match
 * too. Each entry therefore carries its starting index, and generated lists of many shapes and
 * lengths go through one reused IslandOrder.
 */
#include "engine/physics/IslandOrder.h"

#include <gtest/gtest.h>

#include <LinearMath/btAlignedObjectArray.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::detail::IslandOrder;

// Looks at the island alone: comparing items as well would remove the ties whose order is under
// test.
struct ByIsland {
  bool operator()(const IslandOrder::Entry& a, const IslandOrder::Entry& b) const { return a.island < b.island; }
};

/// Where the two orders first part, or "" when they agree entry for entry.
std::string Parting(const std::vector<int>& keys, IslandOrder& order) {
  btAlignedObjectArray<IslandOrder::Entry> bullets;
  std::vector<IslandOrder::Entry> ours;
  for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
    bullets.push_back({keys[i], i});
    ours.push_back({keys[i], i});
  }
  bullets.quickSort(ByIsland());
  order.Sort(ours.data(), static_cast<int>(ours.size()));
  for (int i = 0; i < bullets.size(); ++i)
    if (bullets[i].item != ours[i].item || bullets[i].island != ours[i].island)
      return "place " + std::to_string(i) + " of " + std::to_string(keys.size()) + ": entry " +
             std::to_string(bullets[i].item) + " vs " + std::to_string(ours[i].item);
  return {};
}

}  // namespace

TEST(IslandOrder, GivesBulletsQuicksortOrderEntryForEntry) {
  // The fixed seed repeats the same lists on each run of a build; all cases draw from this one
  // generator, so adding or reordering cases changes the later lists.
  std::mt19937 random(17);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // Shuffles the ids from -1 to spread - 2 and keeps the first n. The spread must be at least n,
  // or resize would pad with repeated zeros.
  auto distinct = [&](int n, int spread) {
    std::vector<int> ids(spread);
    std::iota(ids.begin(), ids.end(), -1);
    std::shuffle(ids.begin(), ids.end(), random);
    ids.resize(n);
    return ids;
  };
  struct Case {
    const char* what;
    std::function<std::vector<int>(int)> keys;  ///< a list of keys of about the given length
  };
  const Case cases[] = {
      {"every island once, ids with gaps", [&](int n) { return distinct(n, 2 * n + 1); }},
      {"every island once, already in order",
       [&](int n) {
         std::vector<int> keys = distinct(n, n + 1);
         std::sort(keys.begin(), keys.end());
         return keys;
       }},
      {"every island once, in reverse",
       [&](int n) {
         std::vector<int> keys = distinct(n, n + 1);
         std::sort(keys.begin(), keys.end(), std::greater<>());
         return keys;
       }},
      {"a crowd: most alone, some islands of two to nine",
       [&](int n) {
         std::vector<int> keys;
         // Two times in three an island gets one entry, otherwise two to nine; the last may
         // overshoot n, hence the cut below.
         for (int id = -1; static_cast<int>(keys.size()) < n; id += uniform(1, 3))
           keys.insert(keys.end(), uniform(0, 2) ? 1 : uniform(2, 9), id);
         keys.resize(n);
         std::shuffle(keys.begin(), keys.end(), random);
         return keys;
       }},
      {"a few islands, many repeats", [&](int n) {
         std::vector<int> keys(n);
         for (int& key : keys) key = uniform(0, 3);
         return keys;
       }},
      {"one island", [&](int n) { return std::vector<int>(n, 5); }},
      {"few manifolds among ids spread wide",
       [&](int n) {
         std::vector<int> keys(n);
         // The largest key is 3 * 400000000 + 1 = 1200000001, which still fits an int.
         for (int& key : keys) key = uniform(-1, 3) * 400000000 + uniform(0, 1);
         return keys;
       }},
      {"runs already in order, ties within",
       [&](int n) {
         std::vector<int> keys(n);
         // Starts 1, 0, 0, 2, 2, 2, 4, 5, 4: the added one disturbs order only within its group of
         // three.
         for (int i = 0; i < n; ++i) keys[i] = (i / 3) * 2 + (i % 7 == 0);
         return keys;
       }},
  };
  // One order object for every list, so what a longer or wider list left behind is used again.
  IslandOrder order;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int n : {0, 1, 2, 3, 7, 8, 9, 10, 31, 200, 3001}) {
      for (int round = 0; round < 3; ++round) {
        const std::vector<int> keys = c.keys(n);
        ASSERT_EQ(Parting(keys, order), "") << "length " << n << ", round " << round;
      }
    }
  }
}
