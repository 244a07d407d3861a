// The drawing thread pool: the caller wakes two helpers, each woken helper wakes two more (a tree,
// so that no one thread pays for waking them all, which on a virtual machine costs tens of
// microseconds a thread), then everyone takes indices from a shared counter, and the last helper
// to finish wakes the caller.
#include "platform/d3d/raster/draw_workers.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace d3d_raster {
namespace {

class ThreadPool final : public DrawWorkers {
  public:
    void Grow(int helpers) {
        std::lock_guard running(runMutex_);  // never while a job's helpers wake each other
        std::lock_guard lock(mutex_);
        while (static_cast<int>(helpers_.size()) < helpers) {
            const int slot = static_cast<int>(helpers_.size()) + 1;
            auto helper = std::make_unique<Helper>();
            Helper& started = *helper;
            helpers_.push_back(std::move(helper));
            started.thread = std::thread([this, slot, &started] { Serve(slot, started.wake); });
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
        }
        WakeChildren(0);
        Work(job, count, 0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        job_ = nullptr;
    }

  private:
    struct Helper {
        std::binary_semaphore wake{0};
        std::thread thread;
    };

    // Slot s wakes slots 2s + 1 and 2s + 2 of the job's threads; the caller is slot 0.
    void WakeChildren(int slot) {
        for (int child = 2 * slot + 1; child <= 2 * slot + 2 && child < active_; ++child) {
            helpers_[static_cast<size_t>(child - 1)]->wake.release();
        }
    }

    void Work(const std::function<void(int, int)>& job, int count, int slot) {
        for (int index = next_.fetch_add(1, std::memory_order_relaxed); index < count;
             index = next_.fetch_add(1, std::memory_order_relaxed)) {
            job(index, slot);
        }
    }

    // A helper is woken only for jobs that use its slot, after the job is set (the wakes pass it
    // down the tree), and is done with it before the caller returns.
    [[noreturn]] void Serve(int slot, std::binary_semaphore& wake) {
        for (;;) {
            wake.acquire();
            const std::function<void(int, int)>* job = nullptr;
            int count = 0;
            {
                std::lock_guard lock(mutex_);
                job = job_;
                count = count_;
            }
            WakeChildren(slot);
            Work(*job, count, slot);
            std::lock_guard lock(mutex_);
            if (--busy_ == 0) {
                done_.notify_one();
            }
        }
    }

    std::mutex runMutex_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::unique_ptr<Helper>> helpers_;
    const std::function<void(int, int)>* job_ = nullptr;
    int count_ = 0;
    int active_ = 0;
    int busy_ = 0;
    std::atomic<int> next_{0};
};

}  // namespace

DrawWorkers& DrawWorkers::Shared(int threads) {
    static auto* pool = new ThreadPool;  // never destroyed: see the header
    pool->Grow(threads - 1);
    return *pool;
}

}  // namespace d3d_raster
