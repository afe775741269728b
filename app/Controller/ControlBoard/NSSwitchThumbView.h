#pragma once

#include <QColor>
#include <QWidget>

// The custom switch's thumb: a filled disc with a thin outline circle of radius h / 2 - 0.5.
class NSSwitchThumbView : public QWidget {
 public:
  explicit NSSwitchThumbView(QWidget* parent = nullptr);

  double lineWidth = 0.125;
  QColor lineColor{Qt::black};
  QColor fillColor{Qt::white};
  double cornerRadius = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
