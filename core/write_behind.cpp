#include "core/write_behind.h"

#include <system_error>

namespace kaviron {

WriteBehind::WriteBehind(Write write, std::size_t batch, std::size_t batches)
    : write_(std::move(write)), batch_(batch), spare_batches_(batches > 1 ? batches - 1 : 1) {
    current_.reserve(batch_);
}

WriteBehind::~WriteBehind() { stop(true); }

void WriteBehind::append(ByteSpan bytes) {
    while (!bytes.empty()) {
        std::size_t n = std::min(bytes.size(), batch_ - current_.size());
        current_.insert(current_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        bytes = bytes.subspan(n);
        if (current_.size() == batch_) submit();
    }
    if (!current_.empty() && unwritten_.load(std::memory_order_acquire) == 0) submit();
}

void WriteBehind::submit() {
    if (direct_) {
        write_(ByteSpan(current_.data(), current_.size()));
        current_.clear();
        return;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            direct_ = true;
            submit();
            return;
        }
    }
    std::unique_lock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    full_.push_back(std::move(current_));
    unwritten_.fetch_add(1, std::memory_order_release);
    changed_.notify_all();
    if (free_.empty() && spare_batches_ > 0) {
        --spare_batches_;
        current_ = {};
    } else {
        changed_.wait(lock, [this] { return !free_.empty() || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        current_ = std::move(free_.back());
        free_.pop_back();
    }
    current_.clear();
    current_.reserve(batch_);
}

void WriteBehind::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return !full_.empty() || stopping_; });
        if (full_.empty() || drop_) return;
        std::vector<std::uint8_t> batch = std::move(full_.front());
        full_.pop_front();
        lock.unlock();
        std::exception_ptr failed;
        try {
            write_(ByteSpan(batch.data(), batch.size()));
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        if (failed) {
            // Nothing after a failed write may reach the output.
            failure_ = failed;
            full_.clear();
            changed_.notify_all();
            return;
        }
        free_.push_back(std::move(batch));
        unwritten_.fetch_sub(1, std::memory_order_release);
        changed_.notify_all();
    }
}

void WriteBehind::stop(bool drop_pending) {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        drop_ = drop_pending;
        changed_.notify_all();
    }
    thread_.join();
}

void WriteBehind::finish() {
    if (thread_.joinable()) {
        stop(false);
        if (failure_) std::rethrow_exception(failure_);
    }
    if (!current_.empty()) {
        write_(ByteSpan(current_.data(), current_.size()));
        current_.clear();
    }
}

}  // namespace kaviron
