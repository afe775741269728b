#include "Manager/KetrelVisionService.h"

#include <limits>

KetrelVisionService::KetrelVisionService(IKetrelServiceManage::Dependencies dependencies)
    : facade_(std::make_unique<IKetrelServiceManage>(std::move(dependencies))) {}

void KetrelVisionService::imageProcessWithPixelBuffer(const std::shared_ptr<PixelBuffer>& frame, Callback complete) {
  if (!frame || frame->format() != PixelFormat::NV12FullRange) {
    // The facade refuses it too; answer the same way so the caller's in-flight count comes back.
    ServicePixelBuffer empty;
    facade_->imageProcessWithPixelBuffer(empty, std::move(complete));
    return;
  }
  ServicePixelBuffer view;
  view.format = ServicePixelBuffer::Format::NV12FullRange;
  view.width = frame->width();
  view.height = frame->height();
  view.y = frame->plane(0);
  view.y_stride = frame->stride();
  view.uv = frame->plane(1);
  view.uv_stride = frame->stride();
  // The facade copies the pixels before it returns; the completion still holds the buffer so a
  // pooled buffer is not reused while the service could look at it.
  facade_->imageProcessWithPixelBuffer(view, [frame, complete = std::move(complete)] {
    if (complete) complete();
  });
}

void KetrelVisionService::SetFocusModeROIExtendPixel(std::uint32_t pixels) {
  const auto limit = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
  facade_->SetFocusModeROIExtendPixel(static_cast<int>(pixels > limit ? limit : pixels));
}
