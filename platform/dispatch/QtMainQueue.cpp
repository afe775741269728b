#include "dispatch/QtMainQueue.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

QtMainQueue::QtMainQueue() : context_(std::make_unique<QObject>()) {}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::Post(std::function<void()> work) {
  if (!work) return;
  QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}
