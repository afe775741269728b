#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Extensions/Observable.h"
#include "Manager/PlayerTypes.h"

class QWidget;

// What the engineering panel and the file player window use of the file source. Main thread.
class PlayerManagerInterface {
 public:
  virtual ~PlayerManagerInterface() = default;

  virtual std::shared_ptr<Observable<PlayerMode>> mode() = 0;
  virtual std::shared_ptr<Observable<bool>> setupComplete() = 0;
  virtual std::shared_ptr<Observable<double>> currentTime() = 0;  // seconds
  virtual std::shared_ptr<Observable<PlayerStatus>> status() = 0;

  virtual std::string fileName() const = 0;
  virtual double duration() const = 0;  // seconds
  virtual std::size_t imageCount() const = 0;  // images.count
  virtual int currentIndex() const = 0;
  virtual bool hasValidAsset() const = 0;

  // Opens the file panel as a sheet on `window`.
  virtual void openFile(QWidget* window) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  // One video frame or one image.
  virtual void stepForward() = 0;
  virtual void stepBackward() = 0;
};
