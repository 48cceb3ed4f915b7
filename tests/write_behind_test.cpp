#include "conversion/write_behind.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>

namespace kaviron {
namespace {

ByteSpan span_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

std::string random_text(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Batches go round between the threads many times: the bytes arrive whole
// and in order, whatever the sizes of the appends, of the batches and of the
// ring, and whether the threads look for work before sleeping or sleep at once.
TEST(WriteBehind, DeliversEveryByteInOrder) {
    std::mt19937 rng(7);
    struct Case {
        std::size_t batch, batches;
        std::chrono::microseconds spin;
    };
    for (Case c : {Case{1, 2, WriteBehind::SPIN}, Case{5, 2, WriteBehind::SPIN}, Case{64, 2, WriteBehind::SPIN},
                   Case{4096, 2, WriteBehind::SPIN}, Case{1, 2, {}}, Case{5, 8, {}}, Case{64, 8, WriteBehind::SPIN},
                   Case{3, 5, {}}}) {
        SCOPED_TRACE(testing::Message() << c.batch << " x " << c.batches << ", spin " << c.spin.count());
        const std::string text = random_text(rng, 20'000);
        std::string written;
        WriteBehind behind([&](ByteSpan b) { written.append(reinterpret_cast<const char*>(b.data()), b.size()); },
                           c.batch, c.batches, c.spin);
        for (std::size_t at = 0; at < text.size();) {
            std::size_t n = std::min<std::size_t>(rng() % 300, text.size() - at);
            behind.append(span_of(text.substr(at, n)));
            at += n;
        }
        behind.finish();
        EXPECT_TRUE(written == text);
    }
}

// A write that fails stops the output there: the failure comes back to the
// converting thread and nothing after it is written.
TEST(WriteBehind, FailureComesBackAndStopsTheOutput) {
    std::size_t calls = 0;
    std::size_t after_failure = 0;
    bool failed = false;
    WriteBehind behind(
        [&](ByteSpan) {
            if (failed) ++after_failure;
            if (++calls == 3) {
                failed = true;
                throw std::runtime_error("disk full");
            }
        },
        16, 3);
    const std::string chunk(16, 'x');
    std::string message;
    try {
        for (int i = 0; i < 1000; ++i) behind.append(span_of(chunk));
        behind.finish();
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "disk full");
    EXPECT_EQ(after_failure, 0u);
}

// A batch handed over before it is full goes out at once, without waiting
// for more text or for the end.
TEST(WriteBehind, HandedOverOutputIsNotHeldBack) {
    std::mutex m;
    std::string written;
    WriteBehind behind([&](ByteSpan b) {
        std::lock_guard lock(m);
        written.append(reinterpret_cast<const char*>(b.data()), b.size());
    });
    for (const char* piece : {"vaNakkam", " ulakam"}) {
        behind.append(span_of(piece));
        behind.hand_over();
        bool arrived = false;
        for (int i = 0; i < 2000 && !arrived; ++i) {
            {
                std::lock_guard lock(m);
                arrived = written.ends_with(piece);
            }
            if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(arrived) << piece;
    }
    behind.finish();
    EXPECT_EQ(written, "vaNakkam ulakam");
}

// Text converted straight into the batches, in pieces of any size up to the
// space lent, arrives whole and in order.
TEST(WriteBehind, SpaceAndCommitDeliverInOrder) {
    std::mt19937 rng(3);
    const std::string text = random_text(rng, 50'000);
    std::string written;
    WriteBehind behind([&](ByteSpan b) { written.append(reinterpret_cast<const char*>(b.data()), b.size()); }, 100,
                       3);
    EXPECT_THROW(behind.space(101), std::logic_error);
    for (std::size_t at = 0; at < text.size();) {
        MutableByteSpan room = behind.space(1 + rng() % 100);
        std::size_t n = std::min<std::size_t>({room.size(), rng() % 120, text.size() - at});
        std::memcpy(room.data(), text.data() + at, n);
        behind.commit(n);
        at += n;
        if (rng() % 50 == 0) behind.hand_over();
    }
    behind.finish();
    EXPECT_TRUE(written == text);
}

// Abandoned without finish() (the conversion failed): the thread ends, and
// what got written is a prefix of the text, never anything out of order.
TEST(WriteBehind, AbandonedOutputEndsTheThread) {
    std::mutex m;
    std::string written;
    {
        WriteBehind behind(
            [&](ByteSpan b) {
                std::lock_guard lock(m);
                written.append(reinterpret_cast<const char*>(b.data()), b.size());
            },
            4, 2);
        behind.append(span_of("abcdefgh"));
        behind.append(span_of("ij"));
    }
    EXPECT_EQ(written, std::string("abcdefghij").substr(0, written.size()));
}

}  // namespace
}  // namespace kaviron
