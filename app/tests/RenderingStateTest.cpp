#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <opencv2/core.hpp>

#include "EffectView.h"
#include "MetalContext.h"
#include "MetalManager.h"
#include "RenderingTestSupport.h"
#include "compute/EffectsKernel.h"

namespace {

struct FirstKind {};
struct SecondKind {};

TEST(MetalManager, StartsWithItsInitialValues) {
  MetalManager m;
  EXPECT_EQ(m.controlSize, (SizeF{1280, 238}));
  EXPECT_EQ(m.navigatorSize, (SizeF{1280, 720}));
  EXPECT_EQ(m.brightness.load(), 0.0f);
  EXPECT_EQ(m.gamma.load(), 1.1f);
  EXPECT_EQ(m.denoise.load(), 0.0f);
  EXPECT_FALSE(m.mirror.load());
  EXPECT_FALSE(m.isBusy);
  EXPECT_FALSE(m.enableEffect);
  EXPECT_EQ(m.effect.mode, EffectMode::None);
  EXPECT_EQ(m.effect.value, 0.25f);
  EXPECT_EQ(m.effectTexture(), nullptr);
  EXPECT_EQ(m.pixelBuffer(), nullptr);
  EXPECT_EQ(m.vxdPixelBuffer, nullptr);
  EXPECT_EQ(m.ketrelBuffer, nullptr);
  EXPECT_EQ(&MetalManager::shared(), &MetalManager::shared());
}

TEST(MetalManager, OneHandlerPerClassTheFirstStays) {
  MetalManager m;
  m.notifySubscribers();  // none: nothing happens
  int first = 0, second = 0, other = 0;
  FirstKind a, b;
  SecondKind c;
  m.subscribe(a, [&] { ++first; });
  m.subscribe(b, [&] { ++second; });
  m.subscribe(c, [&] { ++other; });
  m.notifySubscribers();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(m.subscriberCount(), 2u);
}

// The manager outlives its subscribers: one that goes takes its handler with it, and only its own.
TEST(MetalManager, AnUnsubscribedClassTakesTheNextObjectsHandler) {
  MetalManager m;
  int first = 0, second = 0;
  FirstKind a, b;
  m.subscribe(a, [&] { ++first; });
  m.unsubscribe(b);  // not b's handler: a's stays
  m.notifySubscribers();
  EXPECT_EQ(first, 1);
  m.unsubscribe(a);
  m.notifySubscribers();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(m.subscriberCount(), 0u);
  m.subscribe(b, [&] { ++second; });
  m.notifySubscribers();
  EXPECT_EQ(second, 1);
}

class EffectViewTest : public ::testing::Test {
 protected:
  MetalManager manager;
  WorkerPool pool{2};
  RecordingLog log;
  std::shared_ptr<EffectView> view = EffectView::create(manager, pool, log);

  void pass(std::shared_ptr<PixelBuffer> frame) {
    manager.setPixelBuffer(std::move(frame));
    manager.notifySubscribers();
  }
};

TEST_F(EffectViewTest, NoFrameNoPass) {
  manager.notifySubscribers();
  EXPECT_EQ(view->effectsPixelBuffer(), nullptr);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(EffectViewTest, FirstFrameMakesOnlyTheReferenceThenTheEffectPictureFollows) {
  pass(UniformNv12(64, 32, 128));
  EXPECT_TRUE(log.contains("warning: effectsPixelBuffer is nil"));
  EXPECT_EQ(manager.effectTexture(), nullptr);
  ASSERT_NE(view->effectsPixelBuffer(), nullptr);
  // Defaults reach the kernel when nothing was changed.
  EXPECT_EQ(view->lastProperty(), (EffectProperty{0.0f, 1.1f, 0.0f, 64.0f, 32.0f, false}));

  pass(UniformNv12(64, 32, 128));
  auto image = manager.effectTexture();
  ASSERT_NE(image, nullptr);
  // The output itself, no frame-sized BGRA copy: the views convert what they draw.
  EXPECT_EQ(image, view->effectsPixelBuffer());
  EXPECT_EQ(image->format(), PixelFormat::NV12FullRange);
  EXPECT_EQ(image->width(), 64);
  EXPECT_EQ(LumaAt(*image, 10, 10), 136);
}

TEST_F(EffectViewTest, ParameterChangesReachTheNextPass) {
  pass(UniformNv12(16, 8, 100));
  manager.brightness = 0.5f;
  manager.denoise = 0.7f;
  manager.mirror = true;
  pass(UniformNv12(16, 8, 100));
  EXPECT_EQ(view->lastProperty(), (EffectProperty{0.5f, 1.1f, 0.7f, 16.0f, 8.0f, true}));
  const auto table = ToneCurve::Build(0.5f, 1.1f);
  EXPECT_EQ(LumaAt(*manager.effectTexture(), 3, 3), table[100]);
}

TEST_F(EffectViewTest, ReferenceIsDroppedOnSizeOrMirrorChange) {
  manager.denoise = 1.0f;
  const auto table = ToneCurve::Build(0.0f, 1.1f);
  pass(UniformNv12(32, 16, 60));
  pass(UniformNv12(32, 16, 80));  // halfway between the toned 80 and the toned 60
  EXPECT_NEAR(LumaAt(*view->effectsPixelBuffer(), 0, 0), (table[60] + table[80]) / 2.0, 1.0);

  // Another size: a new, whole effect picture and no blend with the old one.
  pass(UniformNv12(48, 24, 80));
  auto image = manager.effectTexture();
  ASSERT_EQ(image->width(), 48);
  EXPECT_EQ(LumaAt(*view->effectsPixelBuffer(), 47, 23), table[80]);

  // Mirror switched on: the reference was made unmirrored and is not used.
  manager.mirror = true;
  pass(UniformNv12(48, 24, 70));
  EXPECT_EQ(LumaAt(*view->effectsPixelBuffer(), 5, 5), table[70]);
  // The next one blends again.
  pass(UniformNv12(48, 24, 60));
  EXPECT_NE(LumaAt(*view->effectsPixelBuffer(), 5, 5), table[60]);
}

// Noise reduction as the program feeds it: every pass takes its own last output as the
// reference. On a still picture it changes nothing (the toned grey stays where the pass without
// it puts it); on a noisy one it keeps the mean within a level and lowers the spread, at any
// brightness.
struct NoiseCase {
  const char* what;
  float brightness;
  double noise;  // standard deviation of the luma noise, in levels
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.what; }

class EffectViewNoiseReduction : public ::testing::TestWithParam<NoiseCase> {};

struct PictureStatistics {
  double mean = 0, spread = 0;
};

// 60 frames of grey 128 with fresh noise on each; mean and spread of the luma over the last 30.
PictureStatistics RunClip(const NoiseCase& c, float denoise) {
  MetalManager manager;
  WorkerPool pool(2);
  auto view = EffectView::create(manager, pool);
  manager.brightness = c.brightness;
  manager.denoise = denoise;
  cv::RNG rng(44);
  PictureStatistics sum;
  int measured = 0;
  for (int frame = 0; frame < 60; ++frame) {
    auto input = UniformNv12(96, 64, 128);
    cv::Mat luma(64, 96, CV_8UC1, input->mutablePlane(0).data(), input->stride());
    cv::Mat noise(luma.size(), CV_16SC1);
    rng.fill(noise, cv::RNG::NORMAL, 0, c.noise);
    cv::Mat noisy;
    cv::add(luma, noise, noisy, cv::noArray(), CV_8U);
    noisy.copyTo(luma);
    manager.setPixelBuffer(std::move(input));
    manager.notifySubscribers();
    if (frame < 30) continue;
    const auto out = view->effectsPixelBuffer();
    cv::Scalar mean, spread;
    cv::meanStdDev(cv::Mat(64, 96, CV_8UC1, const_cast<std::uint8_t*>(out->plane(0).data()), out->stride()), mean,
                   spread);
    sum.mean += mean[0];
    sum.spread += spread[0];
    ++measured;
  }
  return {sum.mean / measured, sum.spread / measured};
}

TEST_P(EffectViewNoiseReduction, KeepsTheMeanAndLowersTheSpread) {
  const NoiseCase& c = GetParam();
  const PictureStatistics without = RunClip(c, 0.0f);
  const PictureStatistics with = RunClip(c, 1.0f);
  EXPECT_NEAR(with.mean, without.mean, 1.0);
  if (c.noise > 0) {
    EXPECT_LT(with.spread, 0.8 * without.spread) << "spread " << with.spread << " against " << without.spread;
  } else {
    EXPECT_EQ(with.spread, 0.0);
    EXPECT_EQ(with.mean, ToneCurve::Build(c.brightness, 1.1f)[128]);
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, EffectViewNoiseReduction,
                         ::testing::Values(NoiseCase{"still", 0.0f, 0.0}, NoiseCase{"noisy", 0.0f, 8.0},
                                           NoiseCase{"noisyBrighter", 0.3f, 8.0}, NoiseCase{"noisyBrightest", 1.0f, 8.0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(EffectViewTest, RefusesFramesThatAreNotNv12) {
  pass(PixelBuffer::Create(PixelFormat::BGRA, 16, 8));
  EXPECT_TRUE(log.contains("warning: y_texture and uv_texture is nil"));
  EXPECT_EQ(view->effectsPixelBuffer(), nullptr);
  pass(UniformNv12(16, 8, 1));  // the lock was given back
  EXPECT_NE(view->effectsPixelBuffer(), nullptr);
}

TEST_F(EffectViewTest, AGoneViewIsNotCalled) {
  view.reset();
  pass(UniformNv12(16, 8, 1));
  EXPECT_EQ(manager.effectTexture(), nullptr);
}

TEST(EffectView, ThreadgroupGrid) {
  const auto grid = EffectView::threadgroupGrid(3840, 1080);
  EXPECT_EQ(grid.groupsX, 241);
  EXPECT_EQ(grid.groupsY, 68);
  EXPECT_EQ(grid.threadsX, 16);
}

TEST(MetalContext, TwoQueuesOfTheSameWidth) {
  MetalContext context(3);
  EXPECT_EQ(context.threadsPerQueue(), 3);
  EXPECT_NE(&context.effectsQueue(), &context.layoutQueue());
}

// The window thread reads whole pictures while the capture thread writes and the controls move.
TEST(EffectViewThreads, ReadersSeeWholePicturesWhileFramesArrive) {
  MetalManager manager;
  WorkerPool pool(3);
  auto view = EffectView::create(manager, pool);
  std::atomic<bool> done{false};
  std::thread capture([&] {
    for (int i = 0; i < 120; ++i) {
      manager.setPixelBuffer(UniformNv12(96, 48, static_cast<std::uint8_t>(i % 2 == 0 ? 40 : 220)));
      manager.notifySubscribers();
    }
    done = true;
  });
  std::thread controls([&] {
    for (int i = 0; !done; ++i) {
      manager.brightness = (i % 3) * 0.1f;
      manager.mirror = i % 2 == 0;
    }
  });
  int checked = 0;
  while (!done || checked == 0) {
    auto image = manager.effectTexture();
    if (!image) continue;
    const std::uint8_t first = LumaAt(*image, 0, 0);
    for (int y = 0; y < image->height(); ++y)
      for (int x = 0; x < image->width(); ++x) ASSERT_EQ(LumaAt(*image, x, y), first) << checked;
    ++checked;
  }
  capture.join();
  controls.join();
  EXPECT_GT(checked, 0);
}

}  // namespace
