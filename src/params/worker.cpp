#include "params/worker.h"

#include <exception>
#include <utility>

namespace zelvo::params {
namespace {

// Nothing a job throws may reach the thread's edge.
void call_quietly(const WorkerJob& job, std::stop_token stop) {
  try {
    if (job) job(std::move(stop));
  } catch (...) {
  }
}

}  // namespace

Worker::~Worker() {
  std::thread finished;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    running_stop_.request_stop();
    for (Queued& queued : queue_) queued.stop.request_stop();
    finished = std::move(thread_);
  }
  // The thread calls what is left with stop requested, then ends.
  if (finished.joinable()) finished.join();
}

bool Worker::post(WorkerJob job, std::stop_source stop) {
  if (!stop.stop_possible()) stop = std::stop_source();
  {
    std::unique_lock lock(mutex_);
    if (!closing_) {
      queue_.push_back({std::move(job), stop});
      if (thread_running_) return true;
      // A thread that found the queue empty has ended or is about to return.
      if (thread_.joinable()) thread_.join();
      try {
        thread_ = std::thread([this] { run(); });
        thread_running_ = true;
        return true;
      } catch (const std::exception&) {
        // std::system_error, or no memory for the thread: the job is skipped.
        job = std::move(queue_.back().job);
        queue_.pop_back();
      }
    }
  }
  stop.request_stop();
  call_quietly(job, stop.get_token());
  return false;
}

void Worker::wait_until_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !thread_running_; });
}

void Worker::run() {
  std::unique_lock lock(mutex_);
  while (!queue_.empty()) {
    {
      const Queued next = std::move(queue_.front());
      queue_.pop_front();
      running_stop_ = next.stop;
      lock.unlock();
      call_quietly(next.job, next.stop.get_token());
      // The job and what it holds go here, before the worker counts as idle.
    }
    lock.lock();
    running_stop_ = std::stop_source(std::nostopstate);
  }
  thread_running_ = false;
  idle_.notify_all();
}

}  // namespace zelvo::params
