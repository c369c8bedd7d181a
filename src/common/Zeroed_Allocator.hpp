// An allocator for large arrays of plain values that start at zero.
//
// Its memory comes zeroed from calloc, which takes fresh pages from the
// system for a large block without writing them, and an element made
// without a value (resize(n), a size-only constructor) is left as it came.
// So an array costs time and memory only for the pages that are written,
// and those are touched first by the threads that write them.  A container
// must start from a new block (an empty one, or one swapped for an empty
// one) for its elements to be zero.  Only for types whose value-initialised
// form is all zero bytes.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace memory {

template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (void* p = std::calloc(n == 0 ? 1 : n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }
  template <class U>
  void construct(U*) noexcept {
    static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_default_constructible_v<U>);
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace memory
