#pragma once
// Output written by a second thread, so the kernel's copy of one batch into
// the page cache or a pipe overlaps the conversion of the next.  The text is
// converted straight into a batch; a fixed number of batches goes round
// between the two threads, so memory stays flat whatever the size of the
// text.  A batch is handed over when it is full, or on request: before the
// input is waited for, so output that trickles in still goes out as it comes.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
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

    explicit WriteBehind(Write write, std::size_t batch = BATCH, std::size_t batches = BATCHES);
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
        std::vector<std::uint8_t> bytes;  // allocated once, at full size
        std::size_t len = 0;
    };
    void submit();
    void run();
    void stop(bool drop_pending);

    Write write_;
    std::size_t batch_;
    Batch current_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> full_;  // waiting to be written, oldest first
    std::vector<Batch> free_;
    std::size_t spare_batches_;  // batches not yet allocated
    std::exception_ptr failure_;
    bool stopping_ = false;
    bool drop_ = false;
    bool direct_ = false;  // no thread could be started: write on the caller's thread
    std::thread thread_;
};

}  // namespace kaviron
