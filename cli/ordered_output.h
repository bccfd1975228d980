// Results that complete in any order, handed on in the order of their indices.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

template <class Result>
class OrderedOutput {
public:
    // `emit` is called once per index, in index order from 0, never from two
    // threads at once.
    explicit OrderedOutput(std::function<void(Result&)> emit) : emit_(std::move(emit)) {}

    // Hands on the result of `index` if it is next in line, with every held
    // result that follows it; holds it otherwise. Safe from any thread; each
    // index once.
    void Complete(std::size_t index, Result result) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (index != next_) {
            held_.emplace(index, std::move(result));
            return;
        }
        emit_(result);
        ++next_;
        for (auto it = held_.begin(); it != held_.end() && it->first == next_;
             it = held_.erase(it), ++next_)
            emit_(it->second);
    }

    // The number of results handed on so far.
    std::size_t Emitted() {
        std::lock_guard<std::mutex> lock(mutex_);
        return next_;
    }

private:
    std::mutex mutex_;
    std::map<std::size_t, Result> held_; // completed early, waiting for their turn
    std::size_t next_ = 0;
    std::function<void(Result&)> emit_;
};
