#pragma once
// An arena for gumbo's HTML tree (GumboOptions::allocator/deallocator).
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace kaviron {

// Memory for gumbo's tree, taken in large blocks and given back all at
// once: freeing the tree of a large page node by node took a fifth of the
// time its parse took.  gumbo's own freeing of what it outgrows is a no-op
// here, which costs about half as much memory again as the tree.
class GumboArena {
public:
    GumboArena() = default;
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;

    static void* allocate(void* arena, std::size_t size) {
        try {
            return static_cast<GumboArena*>(arena)->take(size);
        } catch (...) {
            return nullptr;
        }
    }
    static void release(void*, void*) {}

private:
    static constexpr std::size_t BLOCK = std::size_t{1} << 20;
    void* take(std::size_t size) {
        size = (size + 15) & ~std::size_t{15};
        if (size > left_) {
            std::size_t n = std::max(size, BLOCK);
            // No exception may cross gumbo's C frames: out of memory is a
            // null pointer, as from malloc.
            std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[n]);
            if (!block) return nullptr;
            blocks_.reserve(blocks_.size() + 1);
            blocks_.push_back(std::move(block));
            next_ = blocks_.back().get();
            left_ = n;
        }
        void* p = next_;
        next_ += size;
        left_ -= size;
        return p;
    }
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
};

}  // namespace kaviron
