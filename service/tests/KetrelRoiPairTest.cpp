#include "KetrelRoiPair.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

void ExpectDefaults(const KetrelRoiPair& pair) {
  EXPECT_EQ(pair.name(), "");
  EXPECT_EQ(pair.company(), "");
  EXPECT_EQ(pair.title(), "");
  EXPECT_EQ(pair.src_rect(), KetrelRect());
  EXPECT_EQ(pair.dst_rect(), KetrelRect());
  EXPECT_EQ(pair.src_rect().rect_id(), 0);
  EXPECT_EQ(pair.scale(), 1.0f);
  EXPECT_EQ(pair.type(), -1);
  EXPECT_EQ(pair.edge_config(), (std::vector<int64_t>{1, 1, 1, 1}));
  EXPECT_EQ(pair.roi_id(), 0);
  for (bool flag : {pair.is_dashed_line(), pair.has_border(), pair.isThumbnail(), pair.has_pin_icon(),
                    pair.has_voice_indicator_icon(), pair.has_anchor_point(), pair.has_banner_drag_icon(),
                    pair.has_ignore_icon(), pair.has_nametag(), pair.has_nametag_inside(),
                    pair.has_nametag_outside()})
    EXPECT_FALSE(flag);
}

KetrelRoiPair EveryFieldSet() {
  KetrelRoiPair pair;
  pair.set_name("Ada");
  pair.set_company("Works");
  pair.set_title("Lead");
  KetrelRect src;
  src.set_rect({3700.5, 10, 320, 400});
  src.set_rect_id(-5);
  pair.set_src_rect(src);
  KetrelRect dst;
  dst.set_rect({0, 0, 640, 360});
  dst.set_rect_id(9);
  pair.set_dst_rect(dst);
  pair.set_scale(0.25f);
  pair.set_type(2);
  pair.set_is_dashed_line(true);
  pair.set_edge_config({1, 0, 1, 0});
  pair.set_has_border(true);
  pair.set_isThumbnail(true);
  pair.set_has_pin_icon(true);
  pair.set_has_voice_indicator_icon(true);
  pair.set_has_anchor_point(true);
  pair.set_has_banner_drag_icon(true);
  pair.set_has_ignore_icon(true);
  pair.set_roi_id(-5);
  pair.set_has_nametag(true);
  pair.set_has_nametag_inside(false);
  pair.set_has_nametag_outside(true);
  return pair;
}

}  // namespace

TEST(KetrelRoiPairTest, EmptyMapGivesTheDefaults) {
  ExpectDefaults(KetrelRoiPair(Dictionary{}));
  ExpectDefaults(KetrelRoiPair());
}

TEST(KetrelRoiPairTest, RoundTripKeepsEveryFieldButTheThumbnailFlag) {
  const KetrelRoiPair original = EveryFieldSet();
  const Dictionary map = original.dictionary();
  const KetrelRoiPair back(map);

  KetrelRoiPair expected = original;
  expected.set_isThumbnail(false);
  EXPECT_EQ(back, expected);
  EXPECT_TRUE(*map.Find("has_nametag")->AsBool());
  EXPECT_FALSE(*map.Find("has_nametag_inside")->AsBool());
}

TEST(KetrelRoiPairTest, WritesExactlyTheNineteenKeysInOrderWithTheirKinds) {
  const Dictionary map = EveryFieldSet().dictionary();
  EXPECT_EQ(map.Keys(), (std::vector<std::string>{
                            "roi_id", "name", "company", "title", "scale", "is_dashed_line", "edge_config",
                            "has_border", "has_pin_icon", "has_voice_indicator_icon", "has_anchor_point",
                            "has_banner_drag_icon", "has_ignore_icon", "has_nametag", "has_nametag_inside",
                            "has_nametag_outside", "src_rect", "dst_rect", "type"}));
  EXPECT_NE(map.Find("roi_id")->AsInteger(), nullptr);
  EXPECT_NE(map.Find("scale")->AsFloat(), nullptr);
  EXPECT_NE(map.Find("type")->AsInteger(), nullptr);
  const Dictionary* src = map.Find("src_rect")->AsMap();
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->Keys(), (std::vector<std::string>{"rect", "rect_id"}));
  EXPECT_EQ(*src->Find("rect")->AsRect(), (DictRect{3700.5, 10, 320, 400}));
  EXPECT_EQ(*src->Find("rect_id")->AsInteger(), -5);
}

TEST(KetrelRoiPairTest, ValuesOfAnotherKindKeepTheDefault) {
  struct Case {
    const char* key;
    DictValue wrong;
    std::function<bool(const KetrelRoiPair&)> kept_default;
  };
  const Case cases[] = {
      {"scale", DictValue::Bool(true), [](const KetrelRoiPair& p) { return p.scale() == 1.0f; }},
      {"scale", DictValue::Text("2"), [](const KetrelRoiPair& p) { return p.scale() == 1.0f; }},
      {"scale", DictValue::Integer(2), [](const KetrelRoiPair& p) { return p.scale() == 1.0f; }},
      {"type", DictValue::Float(2.0f), [](const KetrelRoiPair& p) { return p.type() == -1; }},
      {"type", DictValue::Bool(true), [](const KetrelRoiPair& p) { return p.type() == -1; }},
      {"roi_id", DictValue::Text("7"), [](const KetrelRoiPair& p) { return p.roi_id() == 0; }},
      {"name", DictValue::Integer(1), [](const KetrelRoiPair& p) { return p.name().empty(); }},
      {"has_border", DictValue::Integer(1), [](const KetrelRoiPair& p) { return !p.has_border(); }},
      {"has_nametag", DictValue::Float(1.0f), [](const KetrelRoiPair& p) { return !p.has_nametag(); }},
      {"edge_config", DictValue::Rect({0, 0, 0, 0}),
       [](const KetrelRoiPair& p) { return p.edge_config() == std::vector<int64_t>{1, 1, 1, 1}; }},
      {"src_rect", DictValue::Text("rect"), [](const KetrelRoiPair& p) { return p.src_rect() == KetrelRect(); }},
      {"dst_rect", DictValue::Rect({1, 2, 3, 4}), [](const KetrelRoiPair& p) { return p.dst_rect() == KetrelRect(); }},
  };
  for (const Case& c : cases) {
    Dictionary map;
    map.Set(c.key, c.wrong);
    EXPECT_TRUE(c.kept_default(KetrelRoiPair(map))) << c.key;
  }
}

TEST(KetrelRoiPairTest, NestedRectReadsEachKeyOnItsOwn) {
  Dictionary only_id;
  only_id.Set("rect_id", DictValue::Integer(7));
  Dictionary wrong_kinds;
  wrong_kinds.Set("rect", DictValue::IntegerList({1, 2, 3, 4}));
  wrong_kinds.Set("rect_id", DictValue::Float(7.0f));
  Dictionary map;
  map.Set("src_rect", DictValue::Map(only_id));
  map.Set("dst_rect", DictValue::Map(wrong_kinds));

  const KetrelRoiPair pair(map);
  EXPECT_EQ(pair.src_rect().rect(), DictRect{});
  EXPECT_EQ(pair.src_rect().rect_id(), 7);
  EXPECT_EQ(pair.dst_rect(), KetrelRect());
}

TEST(KetrelRoiPairTest, TakesAnyEdgeListWholeAndIgnoresForeignKeys) {
  Dictionary map = EveryFieldSet().dictionary();
  map.Set("edge_config", DictValue::IntegerList({0, 1}));
  map.Set("extra", DictValue::Text("from another producer"));
  map.Set("isThumbnail", DictValue::Bool(true));

  const KetrelRoiPair pair(map);
  EXPECT_EQ(pair.edge_config(), (std::vector<int64_t>{0, 1}));
  EXPECT_FALSE(pair.isThumbnail());
  EXPECT_EQ(pair.name(), "Ada");
}
