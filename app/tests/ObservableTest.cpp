/*
 * Checks that a write to an observable only queues a delivery, and that closures run later, when
 * the queue is drained, with the value held at that moment. Most tests use a hand-driven queue, so
 * each chooses when deliveries run and can inspect the state before and after. The last one puts
 * the same contract on a real Qt event loop. Closures capture the tests' locals by reference, so
 * those locals must outlive the final drain.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Extensions/Observable.h"
#include "dispatch/ManualMainQueue.h"
#include "dispatch/QtMainQueue.h"

namespace {

TEST(Observable, EveryWriteDeliversTheValueCurrentAtDelivery) {
  ManualMainQueue queue;
  auto observable = Observable<int>::create(queue, 1);
  std::vector<int> seen;
  observable->addValueChanged([&](int value) { seen.push_back(value); });
  EXPECT_EQ(queue.Pending(), 0u) << "creation and registration notify nothing";

  observable->setValue(5);
  observable->setValue(5);
  EXPECT_TRUE(seen.empty()) << "nothing runs inside the write";
  EXPECT_EQ(queue.Drain(), 2u);
  EXPECT_EQ(seen, (std::vector<int>{5, 5}));

  // Both writes land before the drain, so two deliveries run and each reads 7; 6 is overwritten
  // unseen.
  observable->setValue(6);
  observable->setValue(7);
  queue.Drain();
  EXPECT_EQ(seen, (std::vector<int>{5, 5, 7, 7})) << "the intermediate value is never delivered";

  auto empty = Observable<std::string>::create(queue, "");
  // A null closure must be tolerated: the write still queues one delivery, and running it must not
  // call the empty function.
  empty->addValueChanged(nullptr);
  empty->setValue("x");
  EXPECT_EQ(queue.Drain(), 1u);
}

TEST(Observable, ClosuresThatWriteOrRegisterDuringARun) {
  ManualMainQueue queue;
  auto observable = Observable<int>::create(queue, 0);
  std::vector<std::string> calls;
  observable->addValueChanged([&](int value) {
    calls.push_back("a" + std::to_string(value));
    if (value == 1) observable->setValue(2);
  });
  observable->addValueChanged([&](int value) {
    calls.push_back("b" + std::to_string(value));
    // The size is 2 only right after b's first call, so c is registered exactly once, in the
    // middle of a run. It must wait for the next run, hence no "c2" after RunOne.
    if (calls.size() == 2) observable->addValueChanged([&](int v) { calls.push_back("c" + std::to_string(v)); });
  });

  observable->setValue(1);
  EXPECT_EQ(queue.RunOne(), true);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b2"})) << "later closures see the new value";
  EXPECT_EQ(queue.Drain(), 1u) << "the write inside the run schedules exactly one more";
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b2", "a2", "b2", "c2"}));
}

TEST(Observable, PendingDeliveryKeepsTheObservableAlive) {
  ManualMainQueue queue;
  int delivered = 0;
  {
    auto observable = Observable<int>::create(queue, 0);
    observable->addValueChanged([&](int value) { delivered = value; });
    // The only local handle dies at the closing brace with this delivery still queued.
    observable->setValue(3);
  }
  queue.Drain();
  EXPECT_EQ(delivered, 3);
}

TEST(Observable, WritersAndRegistrationsFromManyThreads) {
  ManualMainQueue queue;
  auto observable = Observable<int>::create(queue, 0);
  std::atomic<int> last{-1};
  observable->addValueChanged([&](int value) { last = value; });
  std::atomic<bool> done{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        observable->setValue(t * 1000 + i);
        // Each writer registers at i = 0, 100, 200, 300 and 400, so the closure list grows while
        // another thread is delivering.
        if (i % 100 == 0) observable->addValueChanged([](int) {});
      }
    });
  }
  std::thread drainer([&] {
    while (!done) queue.Drain();
  });
  for (auto& writer : writers) writer.join();
  done = true;
  drainer.join();
  // With all threads joined, this is certainly the last write, and draining here also flushes
  // whatever the drainer left behind.
  observable->setValue(42);
  queue.Drain();
  EXPECT_EQ(last, 42);
}

TEST(Observable, DeliversOnTheQtEventLoopThreadInWriteOrder) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  QtMainQueue queue;
  auto observable = Observable<int>::create(queue, 0);
  std::vector<int> seen;
  bool onMainThread = true;
  observable->addValueChanged([&](int value) {
    seen.push_back(value);
    onMainThread = onMainThread && QThread::currentThread() == app.thread();
    if (seen.size() == 3) app.quit();
  });
  observable->setValue(1);
  std::thread writer([&] { observable->setValue(2); });
  // Joining first fixes the write order, so 3 is the final value when the loop starts and all
  // three deliveries report it.
  writer.join();
  std::vector<int> order;
  queue.Post([&] { order.push_back(1); });
  queue.Post([&] { order.push_back(2); });
  observable->setValue(3);
  EXPECT_TRUE(seen.empty());
  QTimer::singleShot(5000, &app, [&] { app.exit(1); });  // a broken queue fails, never hangs
  EXPECT_EQ(app.exec(), 0);
  EXPECT_EQ(seen, (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(onMainThread);
}

}  // namespace
