#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "params/worker.h"
#include "support/stop_wait.h"

namespace zelvo::params {
namespace {

// What the jobs of a test saw, in the order they ran.
struct Journal {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> ran;
  std::vector<bool> stopped;
  std::vector<std::thread::id> threads;

  WorkerJob job(int id) {
    return [this, id](std::stop_token stop) {
      std::lock_guard lock(mutex);
      ran.push_back(id);
      stopped.push_back(stop.stop_requested());
      threads.push_back(std::this_thread::get_id());
      changed.notify_all();
    };
  }
  // A job that holds the worker until its stop is requested.
  WorkerJob blocker(int id) {
    return [this, id](std::stop_token stop) {
      std::unique_lock lock(mutex);
      ran.push_back(id);
      changed.notify_all();
      zelvo::test::wait_unless_stopped(lock, changed, stop, [] { return false; });
      stopped.push_back(stop.stop_requested());
      threads.push_back(std::this_thread::get_id());
    };
  }
  void wait_for_start(int id) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return std::find(ran.begin(), ran.end(), id) != ran.end(); });
  }
};

TEST(Worker, RunsJobsInOrderOnOneThreadOfItsOwn) {
  Journal journal;
  Worker worker;
  // The first job holds the thread until the others are queued: a thread that
  // finds the queue empty ends, and the next job would get a thread of its own.
  bool open = false;
  EXPECT_TRUE(worker.post([&journal, &open, first = journal.job(1)](std::stop_token stop) {
    {
      std::unique_lock lock(journal.mutex);
      journal.changed.wait(lock, [&] { return open; });
    }
    first(std::move(stop));
  }));
  for (int id = 2; id <= 3; ++id) EXPECT_TRUE(worker.post(journal.job(id)));
  {
    std::lock_guard lock(journal.mutex);
    open = true;
  }
  journal.changed.notify_all();
  worker.wait_until_idle();
  EXPECT_EQ(journal.ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(journal.stopped, (std::vector<bool>{false, false, false}));
  EXPECT_NE(journal.threads[0], std::this_thread::get_id());
  EXPECT_EQ(journal.threads[1], journal.threads[0]);
  EXPECT_EQ(journal.threads[2], journal.threads[0]);

  // Idle, the thread has ended; the next job starts another.
  EXPECT_TRUE(worker.post(journal.job(4)));
  worker.wait_until_idle();
  EXPECT_EQ(journal.ran.back(), 4);
}

TEST(Worker, AJobStoppedBeforeItRunsIsStillCalledOnceWithItsStopVisible) {
  Journal journal;
  Worker worker;
  std::stop_source first;
  EXPECT_TRUE(worker.post(journal.blocker(1), first));
  journal.wait_for_start(1);
  std::stop_source second;
  EXPECT_TRUE(worker.post(journal.job(2), second));
  second.request_stop();
  first.request_stop();
  worker.wait_until_idle();
  EXPECT_EQ(journal.ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(journal.stopped, (std::vector<bool>{true, true}));
}

TEST(Worker, AThrowingJobDoesNotEndTheWorker) {
  Journal journal;
  Worker worker;
  worker.post([](std::stop_token) { throw std::runtime_error("broken"); });
  worker.post(journal.job(1));
  worker.wait_until_idle();
  EXPECT_EQ(journal.ran, (std::vector<int>{1}));
}

// The destructor stops the running job, calls every queued one with its stop
// requested, and returns only after the thread has ended. A job posted meanwhile
// runs at once on the posting thread, stopped.
TEST(Worker, DestructionStopsDrainsAndJoins) {
  Journal journal;
  bool posted_late = true;
  {
    Worker worker;
    worker.post(journal.blocker(1));
    journal.wait_for_start(1);
    worker.post(journal.job(2));
    worker.post([&](std::stop_token stop) {
      journal.job(3)(stop);
      posted_late = worker.post(journal.job(4));
    });
  }
  EXPECT_EQ(journal.ran, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(journal.stopped, (std::vector<bool>{true, true, true, true}));
  EXPECT_FALSE(posted_late);
  EXPECT_EQ(journal.threads[3], journal.threads[2]) << "called where it was posted";
}

}  // namespace
}  // namespace zelvo::params
