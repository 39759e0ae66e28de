#pragma once
// A small fixed set of threads that run posted tasks in posting order.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zuv::host {

class WorkerPool {
  public:
    // Starts up to `threads` workers (at least one is attempted); threads the system
    // refuses are simply not started.
    explicit WorkerPool(unsigned threads);
    // Runs every task still queued, then joins the workers, so no posted task is lost.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the task will not run: no worker could be started or shutdown began.
    // Tasks must not throw; one that does is caught and logged to stderr.
    bool post(std::function<void()> task);

    unsigned threadCount() const { return static_cast<unsigned>(threads_.size()); }

  private:
    void workLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace zuv::host
