#pragma once

#include <QRect>

#include <optional>

// The screen the windows are placed on, in Qt's top-left coordinates. Nothing when there is no
// screen (a headless start).
class MainScreen {
 public:
  virtual ~MainScreen() = default;
  virtual std::optional<QRect> frame() const = 0;
  // The part not taken by panels and docks.
  virtual std::optional<QRect> availableGeometry() const = 0;
};

// The primary screen of the running application.
class QtMainScreen final : public MainScreen {
 public:
  std::optional<QRect> frame() const override;
  std::optional<QRect> availableGeometry() const override;
};

// A screen of fixed size for tests.
class FixedMainScreen final : public MainScreen {
 public:
  explicit FixedMainScreen(std::optional<QRect> frame, std::optional<QRect> available = std::nullopt)
      : frame_(frame), available_(available ? available : frame) {}
  std::optional<QRect> frame() const override { return frame_; }
  std::optional<QRect> availableGeometry() const override { return available_; }

 private:
  std::optional<QRect> frame_;
  std::optional<QRect> available_;
};
