#pragma once

// An allocator for a buffer of a few megabytes that is written whole, such as a dictionary's
// body: such a buffer is put on large pages of 2 MiB where the system gives them on request,
// so that filling it takes a page fault or two instead of some 500, each of which costs more
// than the bytes written. A smaller buffer comes from the usual allocator, so that it does not
// clear 2 MiB for a few bytes.

#include <cstddef>
#include <memory>
#include <new>

namespace tama {

// From this size on, a buffer takes large pages: clearing a large page costs about what
// faulting in a quarter of it in small ones does.
inline constexpr std::size_t kLargePageBufferBytes = std::size_t{512} << 10;

// bytes (at least kLargePageBufferBytes) of zeroed memory on large-page boundaries, asked to
// be large pages; throws std::bad_alloc when the system refuses. Without large pages, the
// memory works the same on small ones.
void* AllocateLargePages(std::size_t bytes);
void FreeLargePages(void* p, std::size_t bytes);

template <typename T>
class LargePageAllocator {
  public:
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U>
    explicit LargePageAllocator(const LargePageAllocator<U>& /*other*/) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        if (n * sizeof(T) < kLargePageBufferBytes) return std::allocator<T>().allocate(n);
        return static_cast<T*>(AllocateLargePages(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < kLargePageBufferBytes) {
            std::allocator<T>().deallocate(p, n);
        } else {
            FreeLargePages(p, n * sizeof(T));
        }
    }

    template <typename U>
    bool operator==(const LargePageAllocator<U>& /*other*/) const {
        return true;
    }
};

}  // namespace tama
