/*
 * Draws known pictures through LayoutView and checks the pixels, the region lists and which buffer
 * holds the result. The source panorama is cut into 16 coloured bands, so the colour of an output
 * pixel tells which source columns it came from. A test fills roiPairList, calls refresh() and
 * then reads manager.vxdPixelBuffer, the picture handed out in navigator mode, or view.drawable(),
 * which control mode uses as well. The MetalManager is shared between views, so its effect
 * texture, sizes and isBusy flag carry over from one step to the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include <filesystem>

#include "LayoutView.h"
#include "LayoutViewWidget.h"
#include "MetalManager.h"
#include "RenderingTestSupport.h"
#include "compute/Nv12ToBgra.h"

namespace {

// 16 bands of 240 columns, each its own colour, as an effect picture (NV12).
struct BandYuv {
  std::uint8_t y, u, v;
};
// For i from 0 to 15 the values run y 40 to 220, u 60 to 180 and v 200 down to 65, so nothing
// wraps in eight bits and no two bands are alike. From i = 18 on, y would pass 255.
BandYuv BandOf(int i) {
  return {static_cast<std::uint8_t>(40 + 12 * i), static_cast<std::uint8_t>(60 + 8 * i), static_cast<std::uint8_t>(200 - 9 * i)};
}

// What the views draw for band i.
Bgr Band(int i) {
  // The expected colour comes from the same NV12 conversion routine and not from fixed numbers, so
  // rounding agrees with it. One chroma pair serves two columns, hence the two equal luma values.
  // Blue sits in the lowest byte, then green, then red.
  const BandYuv c = BandOf(i);
  const std::uint8_t luma[2] = {c.y, c.y}, chroma[2] = {c.u, c.v};
  std::uint32_t bgra = 0;
  nv12::ConvertRow(luma, chroma, 0, 1, &bgra);
  return {static_cast<int>(bgra & 0xFF), static_cast<int>((bgra >> 8) & 0xFF), static_cast<int>((bgra >> 16) & 0xFF)};
}

// The width may be at most 3840 to stay within 16 bands. Column 720 falls in band 720 / 240 = 3,
// and a picture 480 wide holds bands 0 and 1.
std::shared_ptr<PixelBuffer> BandedPanorama(int width = 3840, int height = 640) {
  auto image = PixelBuffer::Create(PixelFormat::NV12FullRange, width, height);
  auto luma = image->mutablePlane(0);
  auto chroma = image->mutablePlane(1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const BandYuv c = BandOf(x / 240);
      // Rows lie stride() bytes apart, which need not equal the width.
      luma[static_cast<std::size_t>(y) * image->stride() + static_cast<std::size_t>(x)] = c.y;
      // NV12 keeps one u, v pair for each 2x2 block, so it is written at even rows and columns
      // alone. Two bytes for two columns make the byte offset equal to x: pixel (6, 4) has its
      // pair in chroma row 2 at byte 6.
      if (y % 2 == 0 && x % 2 == 0) {
        std::uint8_t* pair = chroma.data() + static_cast<std::size_t>(y / 2) * image->stride() + static_cast<std::size_t>(x);
        pair[0] = c.u, pair[1] = c.v;
      }
    }
  }
  return image;
}

// src is in panorama pixels and dst in output pixels. The edge flags go top, bottom, left, right.
// Types 11 and 12 ask for projection; the default -1 and type 1 are drawn flat.
KetrelRoiPair Pair(DictRect src, DictRect dst, std::int64_t type = -1, std::vector<std::int64_t> edges = {0, 0, 0, 0}) {
  KetrelRoiPair pair;
  pair.mutable_src_rect().set_rect(src);
  pair.mutable_dst_rect().set_rect(dst);
  pair.set_type(type);
  pair.set_edge_config(std::move(edges));
  return pair;
}

class LayoutViewTest : public ::testing::Test {
 protected:
  MetalManager manager;
  WorkerPool pool{2};
  RecordingLog log;
  // Built from manager, pool and log, so it has to stay declared after them.
  LayoutView view{manager, pool, CORVALLE_APP_RESOURCE_DIR, log};

  void SetUp() override {
    manager.setEffectTexture(BandedPanorama());
    view.projectionState.projection = {ProjectionType::eqt, 360, 120, 360, 100, 3840, 640};
    view.projectionState.apiVersion = 6;
    // This becomes the border colour, which the pixel checks expect as blue 50, green 10, red 200.
    view.speakColorR = 200, view.speakColorG = 10, view.speakColorB = 50;
  }

  // The navigator scene: two flat regions (one across the seam), a thumbnail, an overlapping
  // region and a projected one.
  void NavigatorScene() {
    // Source columns decide the expected bands: 720 is band 3, 2440 is band 10 and 1200 is band 5.
    // The second region runs from 3700 to 4000, past the width of 3840, so its last 160 columns
    // come from the start of the panorama.
    view.roiPairList = {
        Pair({720, 100, 240, 270}, {0, 0, 640, 360}, 1, {1, 0, 1, 0}),
        Pair({3700, 100, 300, 200}, {640, 0, 300, 200}),
        Pair({0, 0, 10, 10}, {0, 400, 320, 180}),
        Pair({2440, 200, 160, 160}, {600, 300, 200, 200}),
        Pair({1200, 100, 240, 270}, {960, 360, 320, 360}, 11),
    };
    view.roiPairList[2].set_isThumbnail(true);
  }
};

TEST_F(LayoutViewTest, ComposesTheNavigatorPicture) {
  NavigatorScene();
  view.refresh();
  auto out = manager.vxdPixelBuffer;
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->format(), PixelFormat::BGRA);
  EXPECT_EQ(out->width(), 1280);
  EXPECT_EQ(out->height(), 720);
  EXPECT_GE(out->memfd(), 0);
  const Bgr border{50, 10, 200};
  // Borders are three pixels thick: row 2 is border and row 3 is picture. The seam region is drawn
  // 1:1 from x = 640, so x = 710 reads column 3770 (band 15) and x = 860 reads 3920 - 3840 = 80
  // (band 0). Point (620, 330) lies in two regions, and the later one in the list wins.
  struct Probe {
    const char* what;
    int x, y;
    Bgr expected;
  } probes[] = {
      {"flat centre", 320, 180, Band(3)},
      {"top border", 320, 0, border},
      {"top border, third row", 320, 2, border},
      {"under the top border", 320, 3, Band(3)},
      {"left border", 2, 180, border},
      {"beside the left border", 3, 180, Band(3)},
      {"right edge, not flagged", 630, 180, Band(3)},
      {"bottom edge, not flagged", 320, 358, Band(3)},
      {"seam, before", 710, 100, Band(15)},
      {"seam, after", 860, 100, Band(0)},
      {"thumbnail corner", 10, 410, {74, 62, 52}},
      {"later region over earlier", 620, 330, Band(10)},
      {"projected centre", 1120, 540, Band(5)},
      {"nothing", 1200, 100, {0, 0, 0}},
  };
  for (const auto& p : probes) EXPECT_EQ(PixelAt(*out, p.x, p.y), p.expected) << p.what;
  // The scene has one projected region, hence one map.
  EXPECT_EQ(view.projectionMapBuilds(), 1);
  view.refresh();
  EXPECT_EQ(view.projectionMapBuilds(), 1);  // the same region keeps its map
  EXPECT_FALSE(manager.isBusy);
}

// The output picture is drawn straight into the buffer the relay client sends, a new one at
// every draw: a buffer once handed out (and perhaps still read by a camera) is never drawn
// into again.
TEST_F(LayoutViewTest, NavigatorDrawsEachPictureIntoABufferOfItsOwn) {
  NavigatorScene();
  view.refresh();
  const auto first = manager.vxdPixelBuffer;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, view.drawable()) << "no read-back copy";
  ASSERT_TRUE(first->seal());  // as the relay client does when it sends it
  struct stat sent {};
  ASSERT_EQ(fstat(first->memfd(), &sent), 0);

  manager.setEffectTexture(UniformNv12(3840, 640, 0));  // black
  view.refresh();
  const auto second = manager.vxdPixelBuffer;
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  struct stat next {};
  ASSERT_EQ(fstat(second->memfd(), &next), 0);
  // The inode identifies the memory file itself, so differing inodes prove separate storage, which
  // differing descriptor numbers would not.
  EXPECT_NE(next.st_ino, sent.st_ino);
  EXPECT_EQ(PixelAt(*second, 320, 180), (Bgr{0, 0, 0}));
  EXPECT_EQ(PixelAt(*first, 320, 180), Band(3)) << "the picture sent first is left as it was";
  EXPECT_FALSE(manager.isBusy);

  // A read-back under way when the navigator draws: the draw hands out no picture.
  manager.isBusy = true;
  // The earlier picture is not left standing as if it were current: the output becomes null. The
  // flag is cleared as well, so a later draw is not held up.
  view.refresh();
  EXPECT_EQ(manager.vxdPixelBuffer, nullptr);
  EXPECT_TRUE(log.contains("system: #### MetalManager isBusy"));
  EXPECT_FALSE(manager.isBusy);
}

// The manager outlives the views: a view that goes takes its output picture back, and only its own.
TEST_F(LayoutViewTest, AViewThatGoesTakesBackOnlyItsOwnOutputPicture) {
  for (const bool anotherDrewSince : {false, true}) {
    SCOPED_TRACE(anotherDrewSince ? "another view drew since" : "its picture is the last");
    // Declared outside the inner block so that it survives the other view. The check after the
    // block runs once that view has been destroyed.
    LayoutView later{manager, pool, CORVALLE_APP_RESOURCE_DIR, log};
    {
      LayoutView going{manager, pool, CORVALLE_APP_RESOURCE_DIR, log};
      going.roiPairList = {Pair({0, 0, 3840, 640}, {0, 0, 1280, 720})};
      going.refresh();
      ASSERT_NE(manager.vxdPixelBuffer, nullptr);
      if (anotherDrewSince) {
        later.roiPairList = going.roiPairList;
        later.refresh();
      }
    }
    // If the other view drew last, its picture must stay in the manager; otherwise the output goes
    // back to null.
    EXPECT_EQ(manager.vxdPixelBuffer, anotherDrewSince ? later.drawable() : nullptr);
  }
}

// A view that was the navigator and becomes the control view composes again into a buffer it
// may write, not into the picture it last handed out.
TEST_F(LayoutViewTest, AViewThatTurnsControlDoesNotDrawIntoItsLastOutput) {
  manager.navigatorSize = {1280, 214};  // the control size: a drawable of that size would be reused
  NavigatorScene();
  view.refresh();
  const auto sent = manager.vxdPixelBuffer;
  ASSERT_TRUE(sent && sent->seal());
  view.mode = LayoutMode::control;
  view.roiPairList = {Pair({0, 0, 3840, 640}, {0, 0, 1280, 214})};
  view.refresh();
  ASSERT_NE(view.drawable(), nullptr);
  EXPECT_NE(view.drawable(), sent);
  // The full panorama is squeezed to 1280 columns, three source columns to one, so x = 20 reads
  // column 60, in band 0. The picture handed out before must still show band 3.
  EXPECT_EQ(PixelAt(*view.drawable(), 20, 20), Band(0));
  EXPECT_EQ(PixelAt(*sent, 320, 180), Band(3));
}

TEST_F(LayoutViewTest, TwentyEntriesAtMost) {
  // Lays the pairs out in rows of five cells of 256x144, with band i % 16 as the source.
  for (int i = 0; i < 25; ++i)
    view.roiPairList.push_back(Pair({240.0 * (i % 16), 0, 240, 640}, {256.0 * (i % 5), 144.0 * (i / 5), 256, 144}));
  view.refresh();
  ASSERT_EQ(view.srcList.size(), 20u);
  ASSERT_EQ(view.dstList.size(), 20u);
  // Pair 19 is column 19 % 5 = 4 and row 19 / 5 = 3, so it starts at 4 * 256 = 1024 and 3 * 144 =
  // 432.
  EXPECT_EQ(view.dstList[19].x, 1024.0f);
  EXPECT_EQ(view.dstList[19].y, 432.0f);
  auto out = manager.vxdPixelBuffer;
  EXPECT_EQ(PixelAt(*out, 128, 72), Band(0));
  EXPECT_EQ(PixelAt(*out, 128 + 256 * 4, 72 + 144 * 3), Band(3));  // pair 19
  EXPECT_EQ(PixelAt(*out, 128, 72 + 144 * 4), (Bgr{0, 0, 0}));  // pair 20 is not drawn

  // The lists keep their 20 slots when the pairs shrink to three. Slots 3 to 19 must be blanked,
  // or regions from the previous list would still be there.
  view.roiPairList.resize(3);
  view.updateRoiList();
  ASSERT_EQ(view.dstList.size(), 20u);
  for (std::size_t i = 3; i < 20; ++i) {
    EXPECT_EQ(view.srcList[i], RoiProperty::Blank());
    EXPECT_EQ(view.dstList[i], RoiProperty::Blank());
  }
  // A blank entry is not all zeros: these two fields keep values of their own.
  EXPECT_EQ(RoiProperty::Blank().tag_width, 300.0f);
  EXPECT_EQ(RoiProperty::Blank().effect.ratio, 1.0f);
}

TEST_F(LayoutViewTest, EntriesCarryEdgesTagsProjectionAndFilter) {
  // Fills all 20 slots so that the last one, index 19, is checked too.
  for (int i = 0; i < 20; ++i) view.roiPairList.push_back(Pair({100, 100, 400, 300}, {0, 0, 320, 180}, 1));
  KetrelRoiPair& last = view.roiPairList[19];
  last.set_type(12);
  last.set_edge_config({1, 1, 0, 1});
  last.set_has_nametag(true);
  view.roiPairList[4].set_type(11);
  view.roiPairList[5].set_edge_config({1});  // a short list: the missing edges are off
  view.refresh();
  const RoiProperty& d = view.dstList[19];
  // Pins the order of the edge list: {1, 1, 0, 1} turns on top, bottom and right and leaves left
  // off.
  EXPECT_TRUE(d.edge_top && d.edge_bottom && !d.edge_left && d.edge_right);
  EXPECT_TRUE(d.has_tag);
  EXPECT_TRUE(d.project.activate);
  EXPECT_TRUE(view.dstList[4].project.activate);
  EXPECT_EQ(view.dstList[0].project, Project::ZeroWithIdentity());
  EXPECT_TRUE(view.dstList[5].edge_top && !view.dstList[5].edge_bottom);
  // Destination entries carry 0.25 in navigator mode and 1 in control mode, while source entries
  // stay at 1.
  for (const auto& e : view.dstList) EXPECT_EQ(e.effect, (FilterProperty{0.25f, 0.0f, false}));
  EXPECT_EQ(view.srcList[19].project, Project::ZeroWithIdentity());
  EXPECT_EQ(view.srcList[19].effect, (FilterProperty{1.0f, 0.0f, false}));
}

TEST_F(LayoutViewTest, ControlModeBlanksBorderedPairsAndFollowsTheSourceAspect) {
  view.mode = LayoutMode::control;
  view.roiPairList = {Pair({0, 0, 3840, 640}, {0, 0, 1280, 214}, 11), Pair({10, 10, 100, 100}, {0, 0, 50, 50})};
  view.roiPairList[1].set_has_border(true);
  view.refresh();
  // The panorama is 3840x640, so a width of 1280 calls for 1280 * 640 / 3840 lines.
  EXPECT_EQ(manager.controlSize, (SizeF{1280, 214}));  // 213.33 -> 213 -> 214
  // A bordered pair is blanked in its slot and not removed, so list indices still match
  // roiPairList.
  EXPECT_EQ(view.dstList[1], RoiProperty::Blank());
  EXPECT_FALSE(view.dstList[0].project.activate);  // projections are for the output picture
  EXPECT_EQ(view.dstList[0].effect, (FilterProperty{1.0f, 0.0f, false}));
  ASSERT_NE(view.drawable(), nullptr);
  EXPECT_EQ(view.drawable()->height(), 214);
  EXPECT_EQ(PixelAt(*view.drawable(), 20, 20), Band(0));  // not covered by the blanked pair
  EXPECT_EQ(manager.vxdPixelBuffer, nullptr);  // control mode reads nothing back
}

TEST_F(LayoutViewTest, EmptyListKeepsTheLastOutput) {
  NavigatorScene();
  view.refresh();
  auto before = manager.vxdPixelBuffer;
  view.roiPairList.clear();
  // Changing the source first makes a redraw visible: had refresh() drawn anything, the pixel
  // checked below would be black instead of band 3.
  manager.setEffectTexture(UniformNv12(3840, 640, 0));  // black
  view.refresh();
  EXPECT_EQ(manager.vxdPixelBuffer, before);
  EXPECT_EQ(PixelAt(*view.drawable(), 320, 180), Band(3));
}

TEST(LayoutViewWithout, EffectImageOrThumbnailDrawsNothing) {
  MetalManager manager;
  WorkerPool pool(1);
  LayoutView view(manager, pool, CORVALLE_APP_RESOURCE_DIR);
  // No effect texture has been set on this manager yet, so a valid pair alone produces no
  // drawable.
  view.roiPairList = {Pair({0, 0, 100, 100}, {0, 0, 100, 100})};
  view.refresh();
  EXPECT_EQ(view.drawable(), nullptr);

  // A missing resource folder is not fatal to construction. It leaves both textures empty, and
  // then even a set effect texture yields no output.
  LayoutView bare(manager, pool, std::filesystem::path(CORVALLE_APP_RESOURCE_DIR) / "missing");
  EXPECT_TRUE(bare.thumbnail_texture_in.empty());
  EXPECT_TRUE(bare.lookup_texture_in.empty());
  bare.roiPairList = view.roiPairList;
  manager.setEffectTexture(BandedPanorama(480, 80));
  bare.refresh();
  EXPECT_EQ(manager.vxdPixelBuffer, nullptr);
}

TEST_F(LayoutViewTest, ReadBackRefusesWhileBusyOrForAWrongPool) {
  NavigatorScene();
  view.refresh();
  manager.isBusy = true;
  EXPECT_EQ(view.texture_to_pixelBuffer(nullptr), nullptr);
  EXPECT_TRUE(log.contains("system: #### MetalManager isBusy"));
  // Cleared by hand so that the next refusal is due to the pool and not to the flag.
  manager.isBusy = false;
  // The pool's picture size has to match the 1280x720 drawable; 640x360 is refused and returns
  // null.
  PixelBufferPool wrong(PixelFormat::BGRA, 640, 360);
  EXPECT_EQ(view.texture_to_pixelBuffer(&wrong), nullptr);
  manager.isBusy = false;
  PixelBufferPool right(PixelFormat::BGRA, 1280, 720);
  auto copy = view.texture_to_pixelBuffer(&right);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(PixelAt(*copy, 320, 180), Band(3));

  // A width of zero gives no drawable to work with, so refresh() logs a warning and returns.
  manager.navigatorSize = {0, 720};
  manager.isBusy = false;
  view.refresh();
  EXPECT_TRUE(log.contains("warning: LayoutView draw: return due to currentDrawable"));
}

TEST(LayoutViewImages, ImageToTextureIsPremultipliedRgbaAtTheRoundedSize) {
  cv::Mat image(1, 2, CV_8UC4, cv::Scalar(200, 100, 50, 128));  // B, G, R, A
  const cv::Mat texture = LayoutView::image_to_texture(image, {2, 1});
  ASSERT_EQ(texture.type(), CV_8UC4);
  // The colours are scaled by alpha 128 / 255 and reordered to R, G, B, A: 50 becomes 25, 100
  // becomes 50 and 200 becomes 100.
  EXPECT_EQ(texture.at<cv::Vec4b>(0, 0), cv::Vec4b(25, 50, 100, 128));
  // Halves round up: 2.5 by 1.5 gives 3 columns and 2 rows. A zero side or an empty image gives an
  // empty texture.
  EXPECT_EQ(LayoutView::image_to_texture(image, {2.5, 1.5}).size(), cv::Size(3, 2));
  EXPECT_TRUE(LayoutView::image_to_texture(image, {0, 4}).empty());
  EXPECT_TRUE(LayoutView::image_to_texture(cv::Mat(), {4, 4}).empty());
  MetalManager manager;
  WorkerPool pool(1);
  LayoutView view(manager, pool, CORVALLE_APP_RESOURCE_DIR);
  EXPECT_EQ(view.thumbnail_texture_in.size(), cv::Size(640, 360));
  EXPECT_EQ(view.lookup_texture_in.size(), cv::Size(512, 512));
}

TEST_F(LayoutViewTest, WidgetShowsTheLastPicture) {
  // Qt needs a QApplication before the first widget, and argc and argv must stay valid as long as
  // it lives, so they are locals declared ahead of it.
  int argc = 1;
  char name[] = "app_rendering_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  LayoutViewWidget widget(view);
  widget.resize(640, 360);
  NavigatorScene();
  widget.refresh();
  const QImage shot = widget.grab().toImage();
  // Saving an image does not create missing folders.
  QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
  ASSERT_TRUE(shot.save(QString(CORVALLE_SCREENSHOT_DIR) + "/layout_view_navigator.png"));
  // The widget is half the size of the 1280x720 picture, so (160, 90) shows the point (320, 180),
  // the centre of the band 3 region.
  const QColor centre = shot.pixelColor(160, 90);
  EXPECT_EQ(centre.blue(), Band(3).b);
  EXPECT_EQ(centre.red(), Band(3).r);
}

}  // namespace
