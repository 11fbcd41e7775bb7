#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace zelvo::params {

// A job for a Worker. It polls its token and ends early once stop is requested.
using WorkerJob = std::function<void(std::stop_token)>;

// One background thread that runs jobs in the order they were posted. The thread
// starts when a job arrives and ends when none is left, so an idle owner keeps no
// thread. Every job is called exactly once: one whose stop was requested before it
// ran is still called, with that stop visible, so that it can end at once and tell
// whoever waits for it. The destructor requests stop on every job, lets the thread
// run through them and joins it: nothing posted here runs after it returns.
class Worker {
 public:
  Worker() = default;
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Queues `job` with the stop of `stop`. When the system refuses a thread, or the
  // worker is being destroyed, the job is called at once on this thread with its
  // stop requested, and the result is false.
  bool post(WorkerJob job, std::stop_source stop = {});

  // Blocks until no job is queued or running. Never call from a job.
  void wait_until_idle();

 private:
  struct Queued {
    WorkerJob job;
    std::stop_source stop;
  };

  void run();

  std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<Queued> queue_;
  std::stop_source running_stop_{std::nostopstate};  // the job being run, if any
  bool thread_running_ = false;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace zelvo::params
