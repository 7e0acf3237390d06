#include "converter/engine/growing_region.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace tama {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// What is reserved at first: more than any of the converter's tables takes at the format's
// limit, so that they never move; a larger need moves to a larger reservation.
constexpr std::size_t kFirstReservation = std::size_t{64} << 20;

std::size_t RoundUp(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }

}  // namespace

GrowingBytes::~GrowingBytes() { Release(); }

GrowingBytes::GrowingBytes(GrowingBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      committed_(std::exchange(other.committed_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mappingBytes_(std::exchange(other.mappingBytes_, 0)),
      expected_(std::exchange(other.expected_, 0)) {}

GrowingBytes& GrowingBytes::operator=(GrowingBytes&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        committed_ = std::exchange(other.committed_, 0);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingBytes_ = std::exchange(other.mappingBytes_, 0);
        expected_ = std::exchange(other.expected_, 0);
    }
    return *this;
}

void GrowingBytes::Release() {
    if (mapping_ != nullptr) ::munmap(mapping_, mappingBytes_);
    data_ = nullptr;
    mapping_ = nullptr;
    size_ = committed_ = mappingBytes_ = expected_ = 0;
}

void GrowingBytes::Commit(std::size_t size) {
    const std::size_t committed = RoundUp(size, kLargePage);
    if (data_ == nullptr ||
        committed > mappingBytes_ - static_cast<std::size_t>(data_ - mapping_)) {
        // Reserved without access, which takes no memory, one large page more than is used so
        // that the used part can start on a large-page boundary.
        const std::size_t usable = std::max(kFirstReservation, 2 * committed);
        const std::size_t bytes = usable + kLargePage;
        void* mapping =
            ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED) throw std::bad_alloc();
        auto* start = static_cast<std::uint8_t*>(mapping);
        auto* data = reinterpret_cast<std::uint8_t*>(
            RoundUp(reinterpret_cast<std::uintptr_t>(start), kLargePage));
        // data_ is set whenever committed_ is; both are tested for the analyzer's sake.
        if (data_ != nullptr && committed_ > 0) {
            if (::mprotect(data, committed_, PROT_READ | PROT_WRITE) != 0) {
                ::munmap(mapping, bytes);
                throw std::bad_alloc();
            }
            std::memcpy(data, data_, committed_);
            ::munmap(mapping_, mappingBytes_);
        }
        mapping_ = start;
        mappingBytes_ = bytes;
        data_ = data;
    }
    // Committing counts against the process's limits, and fails as an allocation would.
    if (::mprotect(data_ + committed_, committed - committed_, PROT_READ | PROT_WRITE) != 0)
        throw std::bad_alloc();
    // Large pages where the system gives them on request, for a buffer that will use much of
    // them: clearing a large page costs about what faulting in a quarter of it in small ones
    // does. Without them, the memory works the same.
    if (committed_ > 0 || expected_ >= kLargePage / 4)
        ::madvise(data_ + committed_, committed - committed_, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // What is expected to be used is faulted in by one call: a small page costs the converter
    // a fault of some microseconds, and two when it is read before it is written (the index is
    // probed before its places are taken), as the first maps it to the shared zero page.
    const std::size_t expected = std::min(committed, RoundUp(std::max(expected_, size), 4096));
    if (expected > committed_)
        ::madvise(data_ + committed_, expected - committed_, MADV_POPULATE_WRITE);
#endif
    committed_ = committed;
}

}  // namespace tama
