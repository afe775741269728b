#pragma once

#include "Controller/ControlBoard/ImageView.h"

// An image view that hosts an image-sequence animation; a type of its own, nothing more.
class AnimationImageView : public ImageView {
 public:
  using ImageView::ImageView;
};
