#include "LayoutHandler/PictureEffects.h"

#include <gtest/gtest.h>

#include "Nv12TestPicture.h"

namespace {

TEST(PictureEffectsTest, MirrorKeepsUBeforeV) {
  std::vector<uint8_t> nv12 = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 20, 21};
  PictureEffects::MirrorBuffer_NV12(nv12.data(), 4, 2);
  EXPECT_EQ(nv12, (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5, 20, 21, 10, 11}));
}

TEST(PictureEffectsTest, AreaEditsStartAtTheEvenOriginAndStayInThePicture) {
  Nv12TestPicture picture(8, 4, 100, 50, 60);
  PictureEffects::SetGrayScale(picture.data(), 8, 4, rect{3, 1, 2, 1, -1});  // columns 2, 3 of row 0
  PictureEffects::HalveLuminance(picture.data(), 8, 4, rect{3, 1, 2, 1, -1});
  for (int x = 0; x < 8; ++x) {
    const bool inside = x == 2 || x == 3;
    EXPECT_EQ(picture.Y(x, 0), inside ? 50 : 100) << x;
    EXPECT_EQ(picture.Y(x, 1), 100) << x;
    EXPECT_EQ(picture.U(x, 0), inside ? 128 : 50) << x;
    EXPECT_EQ(picture.V(x, 0), inside ? 128 : 60) << x;
  }
  // Areas reaching outside the picture are clipped to it.
  PictureEffects::SetGrayScale(picture.data(), 8, 4, rect{-20, -20, 100, 100, -1});
  PictureEffects::HalveLuminance(picture.data(), 8, 4, rect{6, 2, 100, 100, -1});
  EXPECT_EQ(picture.U(7, 3), 128);
  EXPECT_EQ(picture.Y(7, 3), 50);
  EXPECT_EQ(picture.Y(5, 3), 100);
}

}  // namespace
