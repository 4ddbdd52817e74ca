#pragma once
// "--n 200,1000,3000": the crowd sizes a benchmark runs, every one a positive whole number.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

/// The sizes in `text`, or an empty list when any of them is not a positive number.
inline std::vector<int> ParseSizeList(const std::string& text) {
  std::vector<int> sizes;
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');) {
    const int n = std::atoi(item.c_str());
    if (n <= 0) return {};
    sizes.push_back(n);
  }
  return sizes;
}
