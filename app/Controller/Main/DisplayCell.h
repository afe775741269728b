#pragma once

#include <QPointer>
#include <QWidget>

class CustomButton;

// One item of a grid of display buttons; the grid fills `displayButton`.
class DisplayCell : public QWidget {
 public:
  explicit DisplayCell(QWidget* parent = nullptr);
  QPointer<CustomButton> displayButton;
};
