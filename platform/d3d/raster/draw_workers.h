// A pool of threads that draw: a job's bands are shared out among the calling thread and as many
// helper threads as asked for, and the call returns when every band is drawn.
//
// One pool serves every device. It is made on first use and never destroyed, because devices are
// still released (and so drawn out) after main returns.
#pragma once

#include <functional>

namespace d3d_raster {

class DrawWorkers {
  public:
    // The pool, with at least `threads - 1` helper threads.
    static DrawWorkers& Shared(int threads);

    // Runs job(index, slot) for every index in 0 .. count - 1 on `threads` threads (the caller is
    // slot 0, helpers 1 .. threads - 1; a slot runs one index at a time).
    virtual void Run(int count, int threads, const std::function<void(int index, int slot)>& job) = 0;

  protected:
    virtual ~DrawWorkers() = default;
};

}  // namespace d3d_raster
