#pragma once

#include <QAbstractButton>

// A page arrow of the compact board: a chevron pointing up or down, drawn in the board's text
// colour ("216Color"), white while the pointer is over it, on the board's own background.
class PageArrowButton : public QAbstractButton {
 public:
  enum class Direction { up, down };
  static constexpr int kChevronWidth = 12;
  static constexpr int kChevronHeight = 6;

  explicit PageArrowButton(Direction direction, QWidget* parent = nullptr);
  Direction direction() const { return direction_; }
  QSize sizeHint() const override { return {30, 15}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Direction direction_;
  bool hovering_ = false;
};
