/*
 * The caller fills current_ through space() and commit() or append(); submit() queues the filled
 * batch on full_ for a writer thread started at the first submit, which writes batches in order
 * and returns them to free_. The first batches - 1 queued batches (at least one) get fresh
 * buffers; after that submit() waits for the writer to return one, so with defaults memory stays
 * near 4 × 256 KiB. A failed write is kept in failure_ and rethrown on the caller's thread.
 * finish() lets the writer empty the queue, joins it, and writes the last partial batch itself.
 */
#include "core/write_behind.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace kaviron {

WriteBehind::WriteBehind(Write write, std::size_t batch, std::size_t batches)
    : write_(std::move(write)), batch_(std::max<std::size_t>(batch, 1)), spare_batches_(batches > 1 ? batches - 1 : 1) {
    current_.bytes.resize(batch_);
}

WriteBehind::~WriteBehind() { stop(true); }

MutableByteSpan WriteBehind::space(std::size_t at_least) {
    if (at_least > batch_) throw std::logic_error("WriteBehind::space larger than a batch");
    if (batch_ - current_.len < at_least) submit();
    return {current_.bytes.data() + current_.len, batch_ - current_.len};
}

void WriteBehind::commit(std::size_t n) {
    if (n > batch_ - current_.len) throw std::logic_error("WriteBehind::commit past the space");
    current_.len += n;
}

void WriteBehind::hand_over() {
    if (current_.len != 0) submit();
}

void WriteBehind::append(ByteSpan bytes) {
    while (!bytes.empty()) {
        MutableByteSpan room = space(1);
        std::size_t n = std::min(bytes.size(), room.size());
        std::memcpy(room.data(), bytes.data(), n);
        commit(n);
        bytes = bytes.subspan(n);
    }
}

void WriteBehind::submit() {
    if (direct_) {
        write_(ByteSpan(current_.bytes.data(), current_.len));
        current_.len = 0;
        return;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // Without a thread, this retry takes the direct_ branch and writes on the caller's
            // thread.
            direct_ = true;
            submit();
            return;
        }
    }
    std::unique_lock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    // The next batch first, so a failure leaves the current one as it was.
    Batch next;
    if (free_.empty() && spare_batches_ > 0) {
        --spare_batches_;
        next.bytes.resize(batch_);
    } else {
        // Blocks the converting thread until the writer frees a batch, which keeps memory bounded.
        changed_.wait(lock, [this] { return !free_.empty() || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        next = std::move(free_.back());
        free_.pop_back();
    }
    full_.push_back(std::move(current_));
    changed_.notify_all();
    current_ = std::move(next);
    current_.len = 0;
}

void WriteBehind::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return !full_.empty() || stopping_; });
        // drop_ set by the destructor discards queued batches; stop(false) ends only once full_ is
        // empty.
        if (full_.empty() || drop_) return;
        Batch batch = std::move(full_.front());
        full_.pop_front();
        // Unlocked so submit() can queue the next batch while this one is written.
        lock.unlock();
        std::exception_ptr failed;
        try {
            write_(ByteSpan(batch.bytes.data(), batch.len));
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
        // The writer has been joined, so failure_ is read without the lock.
        if (failure_) std::rethrow_exception(failure_);
    }
    if (current_.len != 0) {
        write_(ByteSpan(current_.bytes.data(), current_.len));
        current_.len = 0;
    }
}

}  // namespace kaviron
