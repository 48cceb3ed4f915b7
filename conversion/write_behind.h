#pragma once
// Output written by a second thread, so the kernel's copy of one batch into
// the page cache or a pipe overlaps the conversion of the next.  The text is
// converted straight into a batch; a fixed ring of batches goes round between
// the two threads, so memory stays flat whatever the size of the text.  A
// batch is handed over when it is full, or on request: before the input is
// waited for, so output that trickles in still goes out as it comes.
//
// The threads meet through two counters, not a lock.  Waking a sleeping
// thread is dear (on a virtual machine it is an interrupt sent to an idle
// processor), so a thread with nothing to do looks for work a little while
// before it sleeps, and a sleeping writer is woken only once half the ring
// is waiting for it, on a hand-over, or at the end.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "core/converter.h"

namespace kaviron {

class WriteBehind {
public:
    // `write` runs on the writer thread, in order; a failure it throws comes
    // back out of the next space(), commit(), append() or finish().
    using Write = std::function<void(ByteSpan)>;
    static constexpr std::size_t BATCH = std::size_t{1} << 18;
    static constexpr std::size_t BATCHES = 4;
    // How long an idle thread looks for work before it sleeps: about the
    // time the fastest conversions take to fill a batch.
    static constexpr std::chrono::microseconds SPIN{100};

    explicit WriteBehind(Write write, std::size_t batch = BATCH, std::size_t batches = BATCHES,
                         std::chrono::microseconds spin = SPIN);
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    // Without finish(), batches not yet written are dropped: the run failed.
    ~WriteBehind();

    // The free end of the current batch, at least `at_least` bytes (no more
    // than a batch); commit(n) adds its first n bytes to the output.
    MutableByteSpan space(std::size_t at_least);
    void commit(std::size_t n);
    // Hands the current batch to the writer now, full or not.
    void hand_over();
    // Copies bytes in.
    void append(ByteSpan bytes);
    // Writes everything left and waits for it; rethrows the writer's failure.
    void finish();

private:
    struct Batch {
        std::vector<std::uint8_t> bytes;  // allocated on first use, at full size
        std::size_t len = 0;
    };
    // A thread's way to sleep until the other one signals it.
    struct Sleeper {
        std::atomic<std::uint32_t> signal{0};
        std::atomic<bool> asleep{false};
        template <class Ready>
        void wait_until(Ready ready, std::chrono::microseconds spin);
        void wake();
    };

    void submit(bool urgent);
    void run();
    void stop(bool drop_pending);
    Batch& slot(std::uint32_t n) { return ring_[n % ring_.size()]; }
    // The batch the caller is filling.
    Batch& current() { return slot(handed_.load(std::memory_order_relaxed)); }

    Write write_;
    std::size_t batch_;
    std::chrono::microseconds spin_;
    std::vector<Batch> ring_;
    std::uint32_t wake_at_;  // batches queued before a sleeping writer is woken
    // Batches handed over and batches written, counting from the start; the
    // caller fills slot(handed_), the writer writes slot(written_) onwards.
    std::atomic<std::uint32_t> handed_{0};
    std::atomic<std::uint32_t> written_{0};
    Sleeper writer_;
    Sleeper caller_;
    std::exception_ptr failure_;  // set before failed_
    std::atomic<bool> failed_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> drop_{false};
    bool direct_ = false;  // no thread could be started: write on the caller's thread
    std::thread thread_;
};

}  // namespace kaviron
