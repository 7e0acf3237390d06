#pragma once

// A buffer of plain values that grows in place: address space is reserved once, and only what
// is used is committed, in steps of 2 MiB, so that growing never copies. Where the buffer is
// expected to be large, or has grown past its first step, the steps are asked to be large
// pages, so that a table of a few megabytes takes a few page faults instead of thousands;
// a small buffer keeps small pages, so that it does not clear 2 MiB for a few bytes. What the
// buffer is expected to use is faulted in at once. What is committed counts as the process's
// data (ulimit -d); the reservation does not.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace tama {

class GrowingBytes {
  public:
    GrowingBytes() = default;
    ~GrowingBytes();
    GrowingBytes(GrowingBytes&& other) noexcept;
    GrowingBytes& operator=(GrowingBytes&& other) noexcept;
    GrowingBytes(const GrowingBytes&) = delete;
    GrowingBytes& operator=(const GrowingBytes&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Makes the first size bytes usable. Bytes never used before are zero; shrinking keeps
    // what stands beyond the new size. Throws std::bad_alloc when the system refuses memory.
    void Resize(std::size_t size) {
        if (size > committed_) Commit(size);
        size_ = size;
    }
    // Says that the buffer is expected to grow to about that many bytes.
    void Expect(std::size_t bytes) { expected_ = std::max(expected_, bytes); }
    // Gives all the memory back; the buffer is empty after.
    void Release();

  private:
    void Commit(std::size_t size);

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t committed_ = 0;
    std::uint8_t* mapping_ = nullptr;  // the reservation, data_ its first large-page boundary
    std::size_t mappingBytes_ = 0;
    std::size_t expected_ = 0;
};

// The same for values of a type that may be copied as bytes, counted in values.
template <typename T>
class GrowingRegion {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    GrowingRegion() = default;
    GrowingRegion(GrowingRegion&& other) noexcept
        : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
    GrowingRegion& operator=(GrowingRegion&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    T* data() const { return reinterpret_cast<T*>(bytes_.data()); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) const { return data()[i]; }

    void Resize(std::size_t size) {
        bytes_.Resize(size * sizeof(T));
        size_ = size;
    }
    void Expect(std::size_t size) { bytes_.Expect(size * sizeof(T)); }
    void PushBack(const T& value) {
        const std::size_t n = size_;
        Resize(n + 1);
        data()[n] = value;
    }
    void Release() {
        bytes_.Release();
        size_ = 0;
    }

  private:
    GrowingBytes bytes_;
    // Kept apart from the bytes' size, which a value of 24 bytes would have to divide on every
    // look at it (the reading table asks for its records' count at each line).
    std::size_t size_ = 0;
};

}  // namespace tama
