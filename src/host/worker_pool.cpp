/*
 * Runs posted tasks on background threads fed from one queue. post appends under the mutex and
 * wakes one worker; each worker takes the front task and runs it outside the lock. With several
 * workers, tasks start in queue order but may overlap and finish in another order.
 */
#include "host/worker_pool.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <system_error>

namespace zuv::host {

WorkerPool::WorkerPool(unsigned threads) {
    const unsigned wanted = std::max(1u, threads);
    for (unsigned i = 0; i < wanted; ++i) {
        try {
            threads_.emplace_back([this] { workLoop(); });
        } catch (const std::system_error& e) {
            std::cerr << "zuv host: could not start worker thread: " << e.what() << '\n';
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        // Set under the mutex: otherwise a worker that has just checked the condition but not yet
        // gone to sleep could miss the wake-up and block the join.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

bool WorkerPool::post(std::function<void()> task) {
    if (!task) return false;
    {
        std::lock_guard lock(mutex_);
        // Once shutdown begins, tasks posted by still draining tasks are refused too.
        if (stopping_ || threads_.empty()) return false;
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::workLoop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Drain before stopping: a queued task may be someone's pending reply.
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            task();
        } catch (const std::exception& e) {
            std::cerr << "zuv host: background task failed: " << e.what() << '\n';
        } catch (...) {
            std::cerr << "zuv host: background task failed with an unknown exception\n";
        }
    }
}

} // namespace zuv::host
