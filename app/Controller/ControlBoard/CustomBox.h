#pragma once

#include <QGroupBox>

// A group box with an integer tag of its own; drawing is the platform's.
class CustomBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

  int boxTag = 0;
};
