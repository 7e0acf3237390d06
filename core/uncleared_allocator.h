#pragma once

// An allocator that leaves the elements a vector's resize adds as they were, instead of
// clearing them: for buffers that are written whole before they are read, where the clearing
// costs more than it protects (a memset for each record of a body, a page fault for each page
// of a reader's buffers).

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tama {

// Base gives the memory (std::allocator, LargePageAllocator); only construction differs.
template <typename T, template <typename> class Base = std::allocator>
class UnclearedAllocator : public Base<T> {
  public:
    template <typename U>
    struct rebind {
        using other = UnclearedAllocator<U, Base>;
    };

    UnclearedAllocator() = default;
    template <typename U>
    explicit UnclearedAllocator(const UnclearedAllocator<U, Base>& /*other*/) noexcept {}

    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        std::construct_at(p, std::forward<Args>(args)...);
    }
};

}  // namespace tama
