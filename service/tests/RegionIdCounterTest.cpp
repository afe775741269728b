/*
 * Pins the sequence of ids: 16-bit raw values read as signed numbers, with -1 and 0 passed over.
 */
#include "RegionIdCounter.h"

#include <gtest/gtest.h>

#include <set>

TEST(RegionIdCounterTest, CountsUpFromOneAndTurnsNegativeAfter32767) {
  RegionIdCounter ids;
  EXPECT_EQ(ids.Next(), 1);
  EXPECT_EQ(ids.Next(), 2);
  RegionIdCounter near_top(32766);
  EXPECT_EQ(near_top.Next(), 32767);
  EXPECT_EQ(near_top.Next(), -32768);
}

TEST(RegionIdCounterTest, WrapSkipsMinusOneZeroAndIdsInUse) {
  RegionIdCounter ids(65533);  // next raw values: 65534 (-2), 65535 (-1), 0, 1, 2, 3
  const std::set<int> in_use = {1, 2};
  auto busy = [&](int id) { return in_use.count(id) != 0; };
  EXPECT_EQ(ids.Next(busy), -2);
  EXPECT_EQ(ids.Next(busy), 3);
}

TEST(RegionIdCounterTest, AnswersMinusOneOnlyWhenEveryIdIsTaken) {
  RegionIdCounter ids;
  EXPECT_EQ(ids.Next([](int) { return true; }), -1);
  // Only 42 is free, so the search has to go past every taken id, wherever the failed call before
  // left the counter.
  EXPECT_EQ(ids.Next([](int id) { return id != 42; }), 42);
}
