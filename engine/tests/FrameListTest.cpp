#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "LayoutHandler/IdSet.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/InlineVector.h"
#include "LayoutHandler/RoiGroup.h"

namespace {

std::vector<int> Values(const InlineVector<int, 4>& v) { return {v.begin(), v.end()}; }

TEST(InlineVectorTest, KeepsOrderAcrossTheMoveToTheHeapAndAfterClearing) {
  InlineVector<int, 4> v;
  for (int i = 0; i < 4; ++i) v.push_back(i);
  v.insert_at(1, 9);  // the fifth element moves the list to the heap
  EXPECT_EQ(Values(v), (std::vector<int>{0, 9, 1, 2, 3}));
  InlineVector<int, 4> copy = v;
  copy.pop_front();
  EXPECT_EQ(Values(copy), (std::vector<int>{9, 1, 2, 3}));
  EXPECT_EQ(Values(v), (std::vector<int>{0, 9, 1, 2, 3}));
  v.clear();
  v.push_back(7);
  EXPECT_EQ(Values(v), (std::vector<int>{7}));

  InlineVector<int, 4> small(3, -1);
  small.pop_front();
  small.insert_at(0, 5);
  small.insert_at(3, 6);
  EXPECT_EQ(Values(small), (std::vector<int>{5, -1, -1, 6}));
}

TEST(IdSetTest, SortedAndUniqueLikeAStdSetBeyondItsInlineIds) {
  IdSet ids{5, 1, 5, 3};
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(ids.count(3), 1u);
  EXPECT_EQ(ids.count(2), 0u);
  IdSet many;
  for (int id = 40; id > 0; --id) many.insert(id % 35);  // 0..34, some twice
  ASSERT_EQ(many.size(), 35u);
  std::vector<int> expected(35);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(std::vector<int>(many.begin(), many.end()), expected);
}

TEST(InPlaceStableSortTest, SameOrderAsStdStableSortForShortAndLongRanges) {
  for (int n : {0, 1, 7, 64, 65, 200}) {
    std::vector<std::pair<int, int>> values;
    for (int i = 0; i < n; ++i) values.push_back({(i * 37) % 11, i});  // many equal keys
    auto expected = values;
    auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(expected.begin(), expected.end(), by_key);
    InPlaceStableSort(values.begin(), values.end(), by_key);
    EXPECT_EQ(values, expected) << n;
  }
}

TEST(RoiGroupCapacityTest, GroupsLargerThanTheInlineCapacityKeepEveryMember) {
  roi_group left, right;
  for (int i = 0; i < 25; ++i) {
    left.add_rect({10.0f * static_cast<float>(i), 0, 8, 8, i});
    right.add_rect({300.0f + 10.0f * static_cast<float>(i), 0, 8, 8, 100 + i});
  }
  left.merge(right, 0, false);
  ASSERT_EQ(left.rects.size(), 50u);
  EXPECT_EQ(left.ids.size(), 50u);
  EXPECT_EQ(left.rects[49].id, 124);
  EXPECT_EQ(left.bbox.width, 548.0f);
  const roi_group copy = left;
  EXPECT_EQ(copy.ids, left.ids);
  EXPECT_EQ(copy.rects[25].id, 100);
}

}  // namespace
