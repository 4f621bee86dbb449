#pragma once

#include "common/util/work/workerpool.h"

#include <memory>

// The process-wide worker pool "Game": component background work, work chains
// and particle work run on it.
using GameWorkerPool = ut::BaseWorkerPool<ut::WorkPacketQueue, false>;

// Makes a new pool "Game" with the given number of threads and keeps it as the
// process's pool, releasing the previous one. Main thread, during start-up.
void createWorkerPool(int threads);
// The process's pool; null before createWorkerPool and after stopWorkerPool.
GameWorkerPool* getWorkerPool();
// The same as shared ownership, so work in flight can keep the pool alive.
std::shared_ptr<GameWorkerPool> getWorkerPoolShared();
// Stops the pool's threads and releases it; nothing without a pool. Main
// thread, during shutdown.
void stopWorkerPool();
