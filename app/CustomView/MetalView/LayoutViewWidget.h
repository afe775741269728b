#pragma once

#include <QWidget>

#include "LayoutView.h"

// Shows the last picture of a LayoutView, scaled to the widget; black before the first one.
class LayoutViewWidget : public QWidget {
 public:
  // `view` must outlive the widget.
  explicit LayoutViewWidget(LayoutView& view, QWidget* parent = nullptr);

  LayoutView& view() { return view_; }
  // Draws the view's next picture and repaints.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LayoutView& view_;
};
