// One paint of the region overlay at the preview's size (1280 x 640) for 1, 6 and 20 regions,
// each with a name tag, anchors and a pin, solid and dashed alternately: the cost paid on the
// GUI thread whenever the borders change.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "BorderView.h"

namespace {

// Widgets need an application; without a display the offscreen platform serves.
class BenchApplication {
 public:
  BenchApplication() : app_(ArgcWithOffscreenDefault(), argv_) {}

 private:
  static int& ArgcWithOffscreenDefault() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc_;
  }
  static inline int argc_ = 1;
  static inline char name_[] = "overlay_bench";
  static inline char* argv_[] = {name_, nullptr};
  QApplication app_;
};

std::vector<BorderProperty> Borders(int count) {
  std::vector<BorderProperty> borders;
  for (int i = 0; i < count; ++i) {
    const double x = 20 + (i % 5) * 250, y = 40 + (i / 5) * 150, w = 200, h = 110;
    BorderProperty b;
    b.points = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
    b.width = static_cast<float>(w);
    b.height = static_cast<float>(h);
    b.mode = static_cast<BorderMode>(i % 7);
    b.name = "Person " + std::to_string(i);
    b.hasTag = b.hasAnchor = b.hasPin = true;
    b.isDashed = i % 2 == 1;
    b.id = i;
    borders.push_back(b);
  }
  return borders;
}

void BM_OverlayPaint(benchmark::State& state) {
  BenchApplication app;
  BorderView view(CORVALLE_APP_RESOURCE_DIR);
  view.resize(1280, 640);
  view.setBorders(Borders(static_cast<int>(state.range(0))));
  QImage canvas(1280, 640, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    view.draw(painter);
  }
}
BENCHMARK(BM_OverlayPaint)->Arg(1)->Arg(6)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
