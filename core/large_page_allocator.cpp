#include "core/large_page_allocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace tama {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }

}  // namespace

void* AllocateLargePages(std::size_t bytes) {
    // Mapped one large page more than needed, and trimmed to the large-page boundaries within,
    // since only whole aligned large pages can be large.
    const std::size_t used = RoundUp(bytes, kLargePage);
    const std::size_t mapped = used + kLargePage;
    void* mapping =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = RoundUp(start, kLargePage);
    if (aligned > start) ::munmap(mapping, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + used)
        ::munmap(reinterpret_cast<void*>(aligned + used), end - aligned - used);
    ::madvise(reinterpret_cast<void*>(aligned), used, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLargePages(void* p, std::size_t bytes) { ::munmap(p, RoundUp(bytes, kLargePage)); }

}  // namespace tama
