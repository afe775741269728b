/*
 * Checks the plain functions that decide which display modes a user is offered, how their buttons
 * look and sit in the grid, what a press selects, and how the compact strip splits the buttons
 * into pages. Modes travel as bare ids: the flags yield a list of ids, that list becomes buttons,
 * and the paging works on the buttons' ids, with -1 standing for an empty place. Most tests run a
 * table of cases and print the inputs on failure, so a broken row can be found without a debugger.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Controller/ControlBoard/CompactPaging.h"
#include "Controller/ControlBoard/DisplayModeCatalog.h"

namespace {

using DisplayModeCatalog::Flags;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Sets the eleven flags that offer a mode. isSingleSpeakerMode stays at its default, because it
// tells which speaker mode the combined button stands for and offers nothing itself.
Flags AllOn() {
  Flags f;
  f.gridComposeMode = f.groupComposeMode = f.focusMode = f.bodyFitMode = f.audioFitMode = f.gridMode =
      f.presentationMode = f.speakerMode = f.singleSpeakerMode = f.topdownMode = f.panoramaMode = true;
  return f;
}

// The lists are compared element by element, so the order counts as much as the content. With
// everything on, eleven flags give ten modes: 17 gives way to 11 when both compose flags are set.
TEST(DisplayModeCatalogTest, OfferList) {
  struct Case {
    const char* name;
    Flags flags;
    bool audio, threeSixty;
    std::vector<int> expected;
  };
  Flags group;
  group.groupComposeMode = true;
  Flags topAndAudio;
  topAndAudio.topdownMode = topAndAudio.audioFitMode = true;
  // The two booleans are the microphone array and the 360 camera. Without them topAndAudio loses
  // both its modes and falls back to {10}; with them it gives {91, 16} and no 10, so 10 fills in
  // for an empty list there.
  const Case cases[] = {
      {"nothing set", Flags{}, true, true, {10}},
      {"everything, in grid order", AllOn(), true, true, {10, 11, 90, 91, 12, 13, 14, 15, 16, 18}},
      {"group compose without grid compose", group, false, false, {17}},
      {"audio fit needs the array, top-down a 360 camera", topAndAudio, false, false, {10}},
      {"both given", topAndAudio, true, true, {91, 16}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayModeCatalog::offeredModes(c.flags, c.audio, c.threeSixty), c.expected) << c.name;
  }
}

TEST(DisplayModeCatalogTest, BothSpeakerModesGiveOneCombinedButtonWhoseIdFollowsTheSetting) {
  Flags flags;
  flags.speakerMode = flags.singleSpeakerMode = true;
  // Four ids become three buttons: 14 and 15 merge into one at the place of 14, and 18 moves up to
  // index 2.
  auto buttons = DisplayModeCatalog::buttonsFor({10, 14, 15, 18}, flags);
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[1], (DisplayModeCatalog::ModeButtonLook{14, "icon_speakermode_multiple_focus",
                                                        "icon_speakermode_multiple_normal", "tips_speaker_mode"}));
  flags.isSingleSpeakerMode = true;
  buttons = DisplayModeCatalog::buttonsFor({14, 15}, flags);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].id, 15);
  EXPECT_EQ(buttons[0].selectedImage, "icon_singleview_multiple_focus");

  // With one of the two speaker flags off, 15 is an ordinary button again and takes the icon
  // without "multiple" in its name.
  flags.speakerMode = false;
  buttons = DisplayModeCatalog::buttonsFor({15}, flags);
  EXPECT_EQ(buttons[0].unselectedImage, "icon_singleview_normal");
  EXPECT_EQ(DisplayModeCatalog::buttonFor(17, flags).selectedImage, "icon_composeauto_focus");
  // An unknown id still returns a look, with an empty tip key. The paging uses this same -1 for
  // its placeholders.
  EXPECT_EQ(DisplayModeCatalog::buttonFor(-1, flags).tipKey, "");
}

TEST(DisplayModeCatalogTest, GridGeometryAndPlacement) {
  EXPECT_EQ(DisplayModeCatalog::gridGeometry(4).side, 56);
  EXPECT_EQ(DisplayModeCatalog::gridGeometry(4).spacing, 10);
  EXPECT_EQ(DisplayModeCatalog::gridGeometry(3).side, 60);
  EXPECT_EQ(DisplayModeCatalog::gridGeometry(3).spacing, 22);
  EXPECT_EQ(DisplayModeCatalog::gridGeometry(2).side, 105);
  EXPECT_EQ(DisplayModeCatalog::gridGeometry(2).spacing, 15);
  // Not every count has a full geometry: 0 takes the side of three per row, and 7 has no spacing,
  // so a caller must be ready for an empty optional.
  EXPECT_EQ(DisplayModeCatalog::gridGeometry(0).side, 60);
  EXPECT_FALSE(DisplayModeCatalog::gridGeometry(7).spacing.has_value());

  struct Case {
    std::size_t index;
    std::int64_t perRow;
    std::optional<int> row;
  };
  // The row is index / perRow, and five rows is the limit: 14 / 3 is row 4, the last one, while 15
  // / 3 would be row 5 and gives nothing. Zero or a negative count per row also gives nothing
  // instead of dividing.
  const Case cases[] = {{0, 3, 0}, {2, 3, 0}, {3, 3, 1}, {7, 3, 2}, {14, 3, 4}, {15, 3, std::nullopt},
                        {0, 1, 0}, {5, 1, std::nullopt}, {0, 0, std::nullopt}, {3, -2, std::nullopt},
                        {9, std::numeric_limits<std::int64_t>::max(), 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayModeCatalog::rowFor(c.index, c.perRow), c.row) << c.index << " of " << c.perRow;
  }
}

TEST(DisplayModeCatalogTest, PressMapping) {
  using Press = DisplayModeCatalog::Press;
  Flags speakerOnly;
  speakerOnly.speakerMode = true;
  Flags singleOnly;
  singleOnly.singleSpeakerMode = true;
  Flags both;
  both.speakerMode = both.singleSpeakerMode = true;
  struct Case {
    int tag, current;
    Flags flags;
    Press expected;
  };
  // Each row reads tag, current mode, flags, result. An unknown tag such as 42 selects 10. With
  // one speaker mode on, either speaker tag leads to that one. With both on, pressing the current
  // mode switches to the other (14 in 14 gives 15), while coming from another mode keeps the tag;
  // these are the rows that fill the second member of the result.
  const Case cases[] = {
      {10, 12, Flags{}, {10, {}}},
      {17, 10, Flags{}, {17, {}}},  // the group-compose button selects group compose
      {11, 10, Flags{}, {11, {}}},
      {16, 10, Flags{}, {16, {}}},
      {90, 10, Flags{}, {90, {}}},
      {91, 10, Flags{}, {91, {}}},
      {18, 10, Flags{}, {18, {}}},
      {42, 12, Flags{}, {10, {}}},
      {15, 10, speakerOnly, {14, {}}},
      {14, 10, singleOnly, {15, {}}},
      {14, 10, Flags{}, {{}, {}}},
      {14, 14, both, {15, 15}},
      {15, 15, both, {14, 14}},
      {14, 12, both, {14, 14}},
      {15, 12, both, {15, 15}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayModeCatalog::pressed(c.tag, c.current, c.flags), c.expected) << c.tag << " in " << c.current;
  }
}

TEST(DisplayModeCatalogTest, DefaultMode) {
  // The offered list limits the answer: 80 finds 90 although it stands last, 2 ends at the first
  // entry, and an empty list has no default. The largest 64-bit number must pass through without
  // overflowing.
  EXPECT_EQ(DisplayModeCatalog::defaultMode(80, {10, 11, 90}), 90);
  EXPECT_EQ(DisplayModeCatalog::defaultMode(2, {11, 90}), 11);
  EXPECT_EQ(DisplayModeCatalog::defaultMode(std::numeric_limits<std::int64_t>::max(), {12}), 12);
  EXPECT_FALSE(DisplayModeCatalog::defaultMode(0, {}).has_value());
}

TEST(CompactPagingTest, PlaceholdersAndPages) {
  struct Case {
    std::size_t modes;
    std::size_t entries;
    int pages;
  };
  // With three to a page, one mode left over adds one placeholder, two add two, and full pages add
  // none. Five modes make seven entries yet count as two pages, so maxPage cannot simply round
  // entries / 3 up.
  const Case cases[] = {{1, 2, 1}, {2, 4, 1}, {3, 3, 1}, {4, 5, 2}, {5, 7, 2}, {6, 6, 2}, {7, 8, 3}, {8, 10, 3}};
  for (const auto& c : cases) {
    const auto entries = CompactPaging::withPlaceholders(std::vector<int>(c.modes, 12), 3);
    EXPECT_EQ(entries.size(), c.entries) << c.modes;
    EXPECT_EQ(std::count(entries.begin(), entries.end(), -1), static_cast<long>(c.entries - c.modes)) << c.modes;
    EXPECT_EQ(CompactPaging::maxPage(entries.size(), 3), c.pages) << c.modes;
  }
  EXPECT_EQ(CompactPaging::maxPage(4, 0), 0);
}

TEST(CompactPagingTest, PageOfAModeAndPageRanges) {
  // Counted on the buttons: the combined speaker button is one entry.
  const std::vector<int> buttons = {10, 14, 11, 12, 13, -1};
  EXPECT_EQ(CompactPaging::pageOf(buttons, 11, 3), 0);
  EXPECT_EQ(CompactPaging::pageOf(buttons, 12, 3), 1);
  // A mode without a button reports page 0, which a caller cannot tell from a mode that is on the
  // first page.
  EXPECT_EQ(CompactPaging::pageOf(buttons, 18, 3), 0);
  EXPECT_EQ(CompactPaging::pageOf({10, 11, 10, 12, 10}, 10, 3), 1);  // the last match
  // The range is half open and cut to the list: page 1 of five entries would be 3 to 6 and becomes
  // 3 to 5. Page 4 would start at 12 and starts at 5 instead, and page -1 ends at 0.
  const auto range = CompactPaging::pageRange(5, 1, 3);
  EXPECT_EQ(range.first, 3u);
  EXPECT_EQ(range.last, 5u);
  EXPECT_EQ(CompactPaging::pageRange(5, 4, 3).first, 5u);
  EXPECT_EQ(CompactPaging::pageRange(5, -1, 3).last, 0u);
}

}  // namespace
