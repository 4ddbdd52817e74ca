#pragma once

class ListUtils {
 public:
  /// Wraps any index into 0..listSize-1 for a positive size (-1 in a list of 5 is 4).
  static int ClampListIndex(int index, int listSize) { return ((index % listSize) + listSize) % listSize; }
};
