// Results that complete in any order, handed on in the order of their indices.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <class Result>
class OrderedOutput {
public:
    // `emit` is called once per index, in index order, never from two threads
    // at once.
    OrderedOutput(std::size_t count, std::function<void(Result&)> emit)
        : slots_(count), emit_(std::move(emit)) {}

    // Stores the result of `index` and emits every result that is now next in
    // line. Safe to call from any thread; each index once.
    void Complete(std::size_t index, Result result) {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_[index] = std::move(result);
        while (next_ < slots_.size() && slots_[next_]) {
            emit_(*slots_[next_]);
            slots_[next_].reset();
            ++next_;
        }
    }

    // The number of results emitted so far.
    std::size_t Emitted() {
        std::lock_guard<std::mutex> lock(mutex_);
        return next_;
    }

private:
    std::mutex mutex_;
    std::vector<std::optional<Result>> slots_;
    std::size_t next_ = 0;
    std::function<void(Result&)> emit_;
};
