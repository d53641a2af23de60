// An allocator for the few very large arrays of a build (the column index over millions of
// columns): blocks of several megabytes are mapped directly and offered to the kernel for
// transparent huge pages, so that the random look-ups into them do not miss the TLB on nearly
// every access. Smaller blocks come from the ordinary heap. Where huge pages are unavailable the
// advice is ignored and the blocks are plain memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace zelmar::sparse_emitter {

void* allocate_big_block(std::size_t bytes);
void free_big_block(void* p, std::size_t bytes) noexcept;

// Offers the whole huge pages inside [p, p + bytes) of memory not yet written (a buffer just
// reserved on the heap) to the kernel for transparent huge pages: filling a buffer of hundreds of
// megabytes then takes a page fault per 2 MiB instead of per 4 KiB. Small buffers are left alone.
void advise_huge_pages(void* p, std::size_t bytes) noexcept;

// Room for `extra` more elements, growing geometrically; the part of a new buffer not written yet
// is offered for huge pages as above (a list that grows to millions of entries is otherwise
// faulted in 4 KiB at a time, once for every buffer it outgrows).
template <class List>
void reserve_more(List& list, std::size_t extra) {
  const std::size_t need = list.size() + extra;
  if (need <= list.capacity()) return;
  // The new buffer is offered whole before the old entries are copied into it. Lists past a
  // megabyte grow fourfold: room not yet written costs no memory, while every growth copies the
  // list into fresh pages (twofold growth copies about as much as the list ends up holding).
  using Item = typename List::value_type;
  const std::size_t factor = list.capacity() * sizeof(Item) >= (std::size_t{1} << 20) ? 4 : 2;
  List grown;
  grown.reserve(std::max(need, factor * list.capacity()));
  advise_huge_pages(grown.data(), grown.capacity() * sizeof(Item));
  grown.insert(grown.end(), std::make_move_iterator(list.begin()),
               std::make_move_iterator(list.end()));
  list.swap(grown);
}

template <class T>
struct BigBlockAllocator {
  using value_type = T;
  BigBlockAllocator() = default;
  template <class U>
  BigBlockAllocator(const BigBlockAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocate_big_block(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { free_big_block(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const BigBlockAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const BigBlockAllocator<U>&) const noexcept {
    return false;
  }
};

}  // namespace zelmar::sparse_emitter
