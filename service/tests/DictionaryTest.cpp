/*
 * Checks the dictionary's value rules: a value answers only to its own kind, keys keep the order
 * of their first insertion, and nested maps compare and copy by value.
 */
#include "Dictionary.h"

#include <gtest/gtest.h>

// Every value is built from ones, so only the kind can tell them apart. A mismatched accessor
// returns null instead of converting.
TEST(DictionaryTest, KindsStayApart) {
  Dictionary map;
  map.Set("i", DictValue::Integer(1));
  map.Set("f", DictValue::Float(1.0f));
  map.Set("b", DictValue::Bool(true));
  map.Set("l", DictValue::IntegerList({1, 1, 1, 1}));
  map.Set("r", DictValue::Rect({1, 1, 1, 1}));

  EXPECT_EQ(map.Find("i")->AsFloat(), nullptr);
  EXPECT_EQ(map.Find("i")->AsBool(), nullptr);
  EXPECT_EQ(map.Find("f")->AsInteger(), nullptr);
  EXPECT_EQ(map.Find("b")->AsInteger(), nullptr);
  EXPECT_EQ(map.Find("l")->AsRect(), nullptr);
  EXPECT_EQ(map.Find("r")->AsIntegerList(), nullptr);
  EXPECT_FALSE(*map.Find("i") == *map.Find("f"));
  EXPECT_FALSE(*map.Find("i") == *map.Find("b"));
  EXPECT_EQ(*map.Find("i")->AsInteger(), 1);
  EXPECT_EQ(map.Find("missing"), nullptr);
}

TEST(DictionaryTest, SetReplacesInPlaceAndKeepsInsertionOrder) {
  Dictionary map;
  map.Set("b", DictValue::Integer(1));
  map.Set("a", DictValue::Integer(2));
  // The new value is of another kind, yet "b" stays ahead of "a".
  map.Set("b", DictValue::Text("x"));
  EXPECT_EQ(map.Keys(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(*map.Find("b")->AsText(), "x");
}

TEST(DictionaryTest, NestedMapsCompareByValueAndCopiesAreIndependent) {
  Dictionary inner;
  inner.Set("rect_id", DictValue::Integer(7));
  Dictionary outer;
  outer.Set("src_rect", DictValue::Map(inner));

  Dictionary copy = outer;
  // Replacing the nested map in the copy must leave the 7 in `outer`; shared, unseparated storage
  // would fail here.
  copy.Set("src_rect", DictValue::Map(Dictionary{}));
  EXPECT_EQ(*outer.Find("src_rect")->AsMap()->Find("rect_id")->AsInteger(), 7);
  EXPECT_FALSE(copy == outer);

  Dictionary same;
  same.Set("src_rect", DictValue::Map(inner));
  EXPECT_TRUE(same == outer);  // different storage, equal contents
}
