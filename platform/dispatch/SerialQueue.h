#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

// One worker thread that runs posted work one item at a time, in posting order.
// Destroying the queue runs the work already posted, then ends the thread.
class SerialQueue {
 public:
  explicit SerialQueue(std::string name);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Queues the work and returns at once; false (and nothing queued) once shutdown has begun.
  bool Post(std::function<void()> work);
  // Queues the work and waits until it has run, after everything posted before it. Called on
  // the queue's own thread it runs the work inline instead of waiting on itself. An exception
  // thrown by the work is rethrown here. False when refused (shutdown has begun).
  bool PostAndWait(std::function<void()> work);
  // Whether the caller runs on this queue's thread.
  bool IsCurrent() const;
  const std::string& Name() const { return name_; }

 private:
  struct State;
  static void Run(std::shared_ptr<State> state);

  std::string name_;
  std::shared_ptr<State> state_;  // shared with the worker, which may outlive this object
  std::thread worker_;
};
