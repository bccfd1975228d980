#include "worker_pool.h"

#include <thread>
#include <vector>

void RunOnThreads(unsigned threads, const std::function<void(unsigned worker)>& body) {
    std::vector<std::thread> running;
    running.reserve(threads);
    for (unsigned worker = 0; worker < threads; ++worker) running.emplace_back(body, worker);
    for (std::thread& thread : running) thread.join();
}
