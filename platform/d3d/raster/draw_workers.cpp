// The drawing thread pool: helpers wait for a new generation of work, take indices from a shared
// counter, and the last one to finish wakes the caller.
#include "platform/d3d/raster/draw_workers.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d_raster {
namespace {

class ThreadPool final : public DrawWorkers {
  public:
    void Grow(int helpers) {
        std::lock_guard lock(mutex_);
        while (static_cast<int>(helpers_.size()) < helpers) {
            const int slot = static_cast<int>(helpers_.size()) + 1;
            helpers_.emplace_back([this, slot] { Serve(slot); });
        }
    }

    void Run(int count, int threads, const std::function<void(int, int)>& job) override {
        std::lock_guard running(runMutex_);  // one job at a time
        {
            std::lock_guard lock(mutex_);
            job_ = &job;
            count_ = count;
            active_ = threads;
            busy_ = threads - 1;
            next_.store(0, std::memory_order_relaxed);
            ++generation_;
        }
        start_.notify_all();
        Work(job, count, 0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        job_ = nullptr;
    }

  private:
    void Work(const std::function<void(int, int)>& job, int count, int slot) {
        for (int index = next_.fetch_add(1, std::memory_order_relaxed); index < count;
             index = next_.fetch_add(1, std::memory_order_relaxed)) {
            job(index, slot);
        }
    }

    [[noreturn]] void Serve(int slot) {
        uint64_t seen = 0;
        for (;;) {
            std::unique_lock lock(mutex_);
            start_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (slot >= active_) {
                continue;
            }
            const std::function<void(int, int)>* job = job_;
            const int count = count_;
            lock.unlock();
            Work(*job, count, slot);
            lock.lock();
            if (--busy_ == 0) {
                done_.notify_one();
            }
        }
    }

    std::mutex runMutex_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    std::vector<std::thread> helpers_;
    const std::function<void(int, int)>* job_ = nullptr;
    int count_ = 0;
    int active_ = 0;
    int busy_ = 0;
    uint64_t generation_ = 0;
    std::atomic<int> next_{0};
};

}  // namespace

DrawWorkers& DrawWorkers::Shared(int threads) {
    static auto* pool = new ThreadPool;  // never destroyed: see the header
    pool->Grow(threads - 1);
    return *pool;
}

}  // namespace d3d_raster
