/*
 * Runs a caller and one writer thread over a ring of batches: the caller fills slot(handed_),
 * submit() moves handed_ on, and run() writes slots from written_ up to handed_ through write_.
 * Each side waits through its own Sleeper, spinning first and then sleeping on an atomic wait. The
 * thread starts at the first hand-over, or, if it cannot start, every batch is written on the
 * caller's thread. finish() drains the ring, rethrows a writer failure, then writes the partly
 * filled current batch itself.
 */
#include "conversion/write_behind.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace kaviron {

namespace {

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

// Spins in rounds of 64 checks until `spin` has passed, then sleeps. `seen` is read before
// `asleep` is set, so a wake() landing between them has already changed `signal` and the wait
// returns at once.
template <class Ready>
void WriteBehind::Sleeper::wait_until(Ready ready, std::chrono::microseconds spin) {
    if (ready()) return;
    if (spin.count() > 0) {
        const auto until = std::chrono::steady_clock::now() + spin;
        do {
            for (int i = 0; i < 64; ++i) {
                if (ready()) return;
                relax();
            }
        } while (std::chrono::steady_clock::now() < until);
    }
    while (true) {
        std::uint32_t seen = signal.load(std::memory_order_acquire);
        // Said before looking once more (`ready` loads in sequential
        // consistency), so a signal given after that look finds this thread
        // asleep and changes `signal`.
        asleep.store(true, std::memory_order_seq_cst);
        if (ready()) break;
        signal.wait(seen, std::memory_order_acquire);
    }
    asleep.store(false, std::memory_order_relaxed);
}

// The exchange lets only one wake() per sleep bump `signal` and notify; a thread that is not
// asleep costs just the load.
void WriteBehind::Sleeper::wake() {
    if (asleep.load(std::memory_order_seq_cst) && asleep.exchange(false, std::memory_order_seq_cst)) {
        signal.fetch_add(1, std::memory_order_release);
        signal.notify_one();
    }
}

// A batch holds at least one byte and the ring at least two slots; wake_at_ is half the ring, so 4
// batches give 2. Only slot 0 is allocated here, as it is current() before any hand-over.
WriteBehind::WriteBehind(Write write, std::size_t batch, std::size_t batches, std::chrono::microseconds spin)
    : write_(std::move(write)),
      batch_(std::max<std::size_t>(batch, 1)),
      spin_(spin),
      ring_(std::max<std::size_t>(batches, 2)),
      wake_at_(static_cast<std::uint32_t>(ring_.size() / 2)) {
    slot(0).bytes.resize(batch_);
}

WriteBehind::~WriteBehind() { stop(true); }

// With 262144-byte batches, 262100 used and at_least 64, only 44 bytes are free, so the batch is
// handed over and the next, empty one is returned.
MutableByteSpan WriteBehind::space(std::size_t at_least) {
    if (at_least > batch_) throw std::logic_error("WriteBehind::space larger than a batch");
    if (batch_ - current().len < at_least) submit(false);
    Batch& batch = current();
    return {batch.bytes.data() + batch.len, batch_ - batch.len};
}

void WriteBehind::commit(std::size_t n) {
    Batch& batch = current();
    if (n > batch_ - batch.len) throw std::logic_error("WriteBehind::commit past the space");
    batch.len += n;
}

void WriteBehind::hand_over() {
    if (current().len != 0) submit(true);
}

// Asking for one byte tops up a partly filled batch before it is handed over.
void WriteBehind::append(ByteSpan bytes) {
    while (!bytes.empty()) {
        MutableByteSpan room = space(1);
        std::size_t n = std::min(bytes.size(), room.size());
        std::memcpy(room.data(), bytes.data(), n);
        commit(n);
        bytes = bytes.subspan(n);
    }
}

void WriteBehind::submit(bool urgent) {
    if (direct_) {
        Batch& batch = current();
        write_(ByteSpan(batch.bytes.data(), batch.len));
        batch.len = 0;
        return;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            direct_ = true;
            submit(urgent);
            return;
        }
    }
    // The next slot must be free before this one goes, so a failure leaves
    // the current batch as it was.
    const std::uint32_t handed = handed_.load(std::memory_order_relaxed);
    const auto size = static_cast<std::uint32_t>(ring_.size());
    // Unsigned differences stay right when the counters wrap. With 4 slots, handed 5 and written
    // 2, slot 6 is slot 2, still unwritten, so the caller waits.
    caller_.wait_until(
        [&] { return handed + 1 - written_.load() < size || failed_.load(); }, spin_);
    if (failed_.load(std::memory_order_acquire)) std::rethrow_exception(failure_);
    Batch& next = slot(handed + 1);
    if (next.bytes.empty()) next.bytes.resize(batch_);
    next.len = 0;
    handed_.store(handed + 1, std::memory_order_seq_cst);
    if (urgent || handed + 1 - written_.load(std::memory_order_relaxed) >= wake_at_) writer_.wake();
}

void WriteBehind::run() {
    std::uint32_t written = 0;
    const auto size = static_cast<std::uint32_t>(ring_.size());
    while (true) {
        writer_.wait_until(
            [&] { return handed_.load() != written || stopping_.load(); }, spin_);
        // A batch is still written once stopping_ is set, so stop(false) drains every batch handed
        // over; only drop_ abandons them.
        if (drop_.load(std::memory_order_acquire)) return;
        // `handed_` is read after `stopping_`, so at the end it holds the last batch.
        if (handed_.load(std::memory_order_acquire) == written) return;
        Batch& batch = slot(written);
        try {
            write_(ByteSpan(batch.bytes.data(), batch.len));
        } catch (...) {
            // Nothing after a failed write may reach the output.
            failure_ = std::current_exception();
            failed_.store(true, std::memory_order_seq_cst);
            caller_.wake();
            return;
        }
        ++written;
        // Publishing the count frees the slot for submit().
        written_.store(written, std::memory_order_seq_cst);
        // A caller waiting for a slot sleeps until half the ring is free.
        if (handed_.load(std::memory_order_relaxed) - written + wake_at_ <= size - 1) caller_.wake();
    }
}

// drop_ is stored before the seq_cst store of stopping_, so the writer that sees stopping_ also
// sees drop_.
void WriteBehind::stop(bool drop_pending) {
    if (!thread_.joinable()) return;
    drop_.store(drop_pending, std::memory_order_relaxed);
    stopping_.store(true, std::memory_order_seq_cst);
    writer_.wake();
    thread_.join();
}

// The current batch was never handed over, so it is written here on the caller's thread after the
// join, which keeps it behind every earlier batch.
void WriteBehind::finish() {
    if (thread_.joinable()) {
        stop(false);
        if (failed_.load(std::memory_order_acquire)) std::rethrow_exception(failure_);
    }
    Batch& batch = current();
    if (batch.len != 0) {
        write_(ByteSpan(batch.bytes.data(), batch.len));
        batch.len = 0;
    }
}

}  // namespace kaviron
