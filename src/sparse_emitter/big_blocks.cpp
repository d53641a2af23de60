/*
 * Hands out and takes back raw memory by size alone: from kBigBlock up, Linux blocks are anonymous
 * mappings aligned to 2 MiB; smaller ones come from operator new. Nothing stored in a block says
 * which, so free_big_block must be given the byte count of the allocation. advise_huge_pages
 * stands apart and only advises on memory its caller owns.
 */
#include "sparse_emitter/big_blocks.hpp"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zelmar::sparse_emitter {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a block is ordinary heap memory.
constexpr std::size_t kBigBlock = std::size_t{8} << 20;

// Rounds up to whole huge pages (9 MiB gives 10 MiB); mapping and unmapping must both use it to
// agree on the length.
std::size_t mapped_length(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* allocate_big_block(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kBigBlock) {
    // Map one huge page more than needed and trim it to a huge-page boundary on both sides.
    const std::size_t length = mapped_length(bytes);
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // For 10 MiB mapped from 3 MiB to 15 MiB, the block is 4 to 14 and both outer pieces are
    // unmapped.
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length)
      munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, length, MADV_HUGEPAGE);
    return block;
  }
#endif
  return ::operator new(bytes);
}

void advise_huge_pages(void* p, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes < 2 * kHugePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  // Rounds inward, so neighbouring heap memory is not advised: 5 MiB starting at 1 MiB gives 2 to
  // 6.
  const std::uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t last = (start + bytes) / kHugePage * kHugePage;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

void free_big_block(void* p, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kBigBlock) {
    munmap(p, mapped_length(bytes));
    return;
  }
#endif
  ::operator delete(p);
}

}  // namespace zelmar::sparse_emitter
