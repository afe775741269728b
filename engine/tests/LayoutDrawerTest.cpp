/*
 * Runs one bordered pair through LayoutDrawer for each listed view and list type, then probes
 * single pixels. These tell whether the pair was scaled, from which source, and how wide and in
 * which style its border was drawn.
 */
#include "LayoutHandler/LayoutDrawer.h"

#include <gtest/gtest.h>

#include "Nv12TestPicture.h"

namespace {

// Each list of each view: whether its pairs are scaled, and which border style decorates them.
TEST(LayoutDrawerTest, EachListDrawsWhatItsViewAndTypeAsk) {
  enum Border { kNone, kSolidOutputScale, kDashedEditScale };
  struct Case {
    LayoutViewType view;
    Ketrel_ROIPairType type;
    bool scaled;
    Border border;
    bool from_logo;
  };
  const std::vector<Case> cases = {
      {kDisplayView, 1, true, kSolidOutputScale, false}, {kDisplayView, 2, true, kNone, true},
      {kDisplayView, 3, false, kSolidOutputScale, false}, {kEditView, 1, true, kNone, false},
      {kEditView, 3, false, kDashedEditScale, false},     {kEditView, 2, false, kNone, false},
      {kDisplayView, 4, false, kNone, false},
  };
  OverlayImages images;
  const NameTagLines::LinesMap none;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.view << "/" << c.type);
    // Panorama 60, logo 90 and an untouched 0 identify the source. All three sets write to the
    // same picture, so the probes work whichever set is used.
    Nv12TestPicture panorama(128, 64, 60), logo(128, 64, 90), picture(128, 64);
    render_set main{panorama.data(), 128, 64, picture.data(), 128, 64, {}};
    render_set logo_set{logo.data(), 128, 64, picture.data(), 128, 64, {}};
    render_set edit{panorama.data(), 128, 64, picture.data(), 128, 64, {}};
    roi_pair pair;
    pair.src_rect = {0, 0, 128, 64, -1};
    pair.dst_rect = {0, 0, 128, 64, -1};
    pair.scale = 1.0f;
    pair.edge_flags = kEdgeTop;
    pair.is_dashed_line = true;
    pair.color[0] = 250;
    LayoutDrawer drawer(images, none, none);
    LayoutDrawSettings settings;
    settings.output_scale = 1.0f;  // line width 10
    settings.edit_scale = 0.5f;    // line width 6, dashes of 48 in 72
    drawer.SetSettings(settings);
    drawer.DrawLayout(c.view, c.type, {pair}, {main, logo_set, edit});

    const uint8_t content = !c.scaled ? 0 : c.from_logo ? 90 : 60;
    EXPECT_EQ(picture.Y(64, 32), content);
    const int rows = c.border == kNone ? 0 : c.border == kSolidOutputScale ? 10 : 6;
    // Row rows - 1 is the last border row, 9 for solid and 5 for dashed, and row rows is the first
    // one below it. Without a border rows is 0, so row 0 is read instead of -1.
    EXPECT_EQ(picture.Y(10, rows - 1 < 0 ? 0 : rows - 1), rows ? 250 : content);
    EXPECT_EQ(picture.Y(10, rows), content);
    // Dashes cover x 0 to 47 and the gap runs to 71, so x 60 separates the styles while x 10 above
    // lies on a dash.
    EXPECT_EQ(picture.Y(60, 0), c.border == kSolidOutputScale ? 250 : content);  // in a dash gap when dashed
    EXPECT_TRUE(main.rois.empty() && logo_set.rois.empty() && edit.rois.empty());
  }
}

}  // namespace
