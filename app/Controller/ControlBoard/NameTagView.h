#pragma once

#include <QWidget>

// The view type of a region's name tag; no behaviour of its own.
class NameTagView : public QWidget {
 public:
  using QWidget::QWidget;
};
