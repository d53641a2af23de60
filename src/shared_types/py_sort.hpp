// CPython's list.sort (timsort with the powersort merge policy of 3.11), comparison for
// comparison: the same calls to `less` in the same order, so that an inconsistent order (NaN) or
// an incomparable pair (TypeError from `less`) gives exactly what sorted() gives in Python.
//
// Works on trivially copyable handles (pointers, indices); callers sort handles and then permute.
// When `less` throws, `items` holds some permutation of its former contents.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace zelmar::detail {

// Sorts an array in place by cutting it into ordered runs and merging neighbouring ones. run()
// walks the array once: it takes the run at the front, lengthens a short one by insertion, and
// stacks it in pending_, merging older runs when the boundary powers call for it. merge_at trims
// two runs with the gallop searches and passes the rest to merge_lo or merge_hi, which park the
// shorter side in tmp_. Ties go to the left run throughout, which keeps the sort stable. run()
// leaves its final run in pending_, so one object serves one call.
template <class T, class Less>
class TimSort {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  TimSort(T* base, std::ptrdiff_t n, Less& less) : base_(base), n_(n), less_(less) {}

  void run() {
    if (n_ < 2) return;
    std::ptrdiff_t minrun = compute_minrun(n_);
    T* lo = base_;
    std::ptrdiff_t remaining = n_;
    do {
      bool descending = false;
      std::ptrdiff_t n = count_run(lo, lo + remaining, descending);
      if (descending) reverse(lo, lo + n);
      if (n < minrun) {
        // Near the end fewer than minrun items may be left. With n_ = 100, minrun is 50: a natural
        // run of 3 at the front grows to 50, and binary_sort starts at the fourth item.
        std::ptrdiff_t force = remaining <= minrun ? remaining : minrun;
        binary_sort(lo, lo + force, lo + n);
        n = force;
      }
      // Must come before the push: it sets the power of the boundary between the run now on top
      // and this new one, after merging older runs.
      found_new_run(n);
      pending_.push_back(Run{lo, n, 0});
      lo += n;
      remaining -= n;
    } while (remaining);
    force_collapse();
  }

 private:
  static constexpr std::ptrdiff_t kMinGallop = 7;
  // power describes the boundary between this run and the next one on the stack, so it stays 0
  // until found_new_run sees that next run.
  struct Run {
    T* base;
    std::ptrdiff_t len;
    int power;
  };

  bool lt(const T& a, const T& b) { return less_(a, b); }

  // Keeps the six leading bits of n and adds 1 if a bit shifted out was set, so the result is 32
  // to 64 once n is at least 64. 1000 shifts down to 62 with a lost 1 bit and gives 63; an n below
  // 64 comes back unchanged, and the whole array is then one insertion sort.
  static std::ptrdiff_t compute_minrun(std::ptrdiff_t n) {
    std::ptrdiff_t r = 0;
    while (n >= 64) {
      r |= n & 1;
      n >>= 1;
    }
    return n + r;
  }

  static void reverse(T* lo, T* hi) {
    --hi;
    while (lo < hi) std::swap(*lo++, *hi--);
  }

  // The ranges may overlap when a merge shifts items within the array, hence memmove.
  static void copy(T* dst, const T* src, std::ptrdiff_t n) {
    // The handles themselves are copied, whatever they point at.
    constexpr std::size_t kHandleSize = sizeof(T);  // NOLINT(bugprone-sizeof-expression)
    if (n > 0)
      std::memmove(static_cast<void*>(dst), static_cast<const void*>(src),
                   kHandleSize * static_cast<std::size_t>(n));
  }

  // A descending run must fall strictly, since reversing a run with equal neighbours would swap
  // their order. In 3, 2, 2, 5 the run is 3, 2: the second 2 is not less than the first.
  std::ptrdiff_t count_run(T* lo, T* hi, bool& descending) {
    descending = false;
    ++lo;
    if (lo == hi) return 1;
    std::ptrdiff_t n = 2;
    if (lt(*lo, *(lo - 1))) {
      descending = true;
      for (lo = lo + 1; lo < hi; ++lo, ++n)
        if (!lt(*lo, *(lo - 1))) break;
    } else {
      for (lo = lo + 1; lo < hi; ++lo, ++n)
        if (lt(*lo, *(lo - 1))) break;
    }
    return n;
  }

  // Expects [lo, start) sorted and inserts the items from start on. The search keeps items before
  // l not greater than the pivot and items from r on greater, so a pivot lands after its equals.
  // The calls to lt come before the shift, so a throw leaves no item lost.
  void binary_sort(T* lo, T* hi, T* start) {
    if (lo == start) ++start;
    for (; start < hi; ++start) {
      T* l = lo;
      T* r = start;
      T pivot = *r;
      do {
        T* p = l + ((r - l) >> 1);
        if (lt(pivot, *p))
          r = p;
        else
          l = p + 1;
      } while (l < r);
      for (T* p = start; p > l; --p) *p = *(p - 1);
      *l = pivot;
    }
  }

  // The depth of the boundary between runs [s1, s1+n1) and [s1+n1, s1+n1+n2) in the
  // conceptual merge tree.
  static int power_of(std::ptrdiff_t s1, std::ptrdiff_t n1, std::ptrdiff_t n2, std::ptrdiff_t n) {
    int result = 0;
    // a and b are twice the midpoints of the two runs, which avoids halves. The loop compares the
    // binary digits of a/(2n) and b/(2n) and returns the place of the first that differs. For n =
    // 100 and two runs of 25 at the start, a = 25 and b = 75 agree in the first digit; doubled to
    // 50 and 150 they differ, so the power is 2.
    std::ptrdiff_t a = 2 * s1 + n1;
    std::ptrdiff_t b = a + n1 + n2;
    for (;;) {
      ++result;
      if (a >= n) {
        a -= n;
        b -= n;
      } else if (b >= n) {
        break;
      }
      a <<= 1;
      b <<= 1;
    }
    return result;
  }

  void found_new_run(std::ptrdiff_t n2) {
    if (pending_.empty()) return;
    Run& top = pending_.back();
    int power = power_of(top.base - base_, top.len, n2, n_);
    // Boundaries deeper than the new one are merged first, which leaves the powers on the stack in
    // non-decreasing order. merge_at pops the stack, so the top is fetched again below.
    while (pending_.size() > 1 && pending_[pending_.size() - 2].power > power)
      merge_at(pending_.size() - 2);
    pending_.back().power = power;
  }

  void force_collapse() {
    while (pending_.size() > 1) {
      std::size_t n = pending_.size() - 2;
      // Merges the middle run with the shorter of its neighbours. For lengths 10, 30, 20 the 10
      // and 30 go first.
      if (n > 0 && pending_[n - 1].len < pending_[n + 1].len) --n;
      merge_at(n);
    }
  }

  // Returns the k with a[k-1] < key <= a[k], the place before any equals; hint must lie in [0, n).
  // Offsets 1, 3, 7, 15 from the hint are probed until the key is bracketed, then a binary search
  // finishes. If a[3] is less than the key and a[7] is not, with hint 0, it searches indices 4 to
  // 7.
  std::ptrdiff_t gallop_left(const T& key, T* a, std::ptrdiff_t n, std::ptrdiff_t hint) {
    a += hint;
    std::ptrdiff_t lastofs = 0, ofs = 1;
    if (lt(*a, key)) {
      const std::ptrdiff_t maxofs = n - hint;
      while (ofs < maxofs) {
        if (lt(a[ofs], key)) {
          lastofs = ofs;
          ofs = (ofs << 1) + 1;
        } else {
          break;
        }
      }
      if (ofs > maxofs) ofs = maxofs;
      lastofs += hint;
      ofs += hint;
    } else {
      const std::ptrdiff_t maxofs = hint + 1;
      while (ofs < maxofs) {
        if (lt(*(a - ofs), key)) break;
        lastofs = ofs;
        ofs = (ofs << 1) + 1;
      }
      if (ofs > maxofs) ofs = maxofs;
      std::ptrdiff_t k = lastofs;
      // Leftward offsets become indices here, so the two bounds change places. When the gallop ran
      // off the front, lastofs is -1 and the increment below makes it 0.
      lastofs = hint - ofs;
      ofs = hint - k;
    }
    a -= hint;
    ++lastofs;
    while (lastofs < ofs) {
      std::ptrdiff_t m = lastofs + ((ofs - lastofs) >> 1);
      if (lt(a[m], key))
        lastofs = m + 1;
      else
        ofs = m;
    }
    return ofs;
  }

  // The mirror of gallop_left: returns the k with a[k-1] <= key < a[k], the place after any
  // equals. Swapping the two searches would break stability.
  std::ptrdiff_t gallop_right(const T& key, T* a, std::ptrdiff_t n, std::ptrdiff_t hint) {
    a += hint;
    std::ptrdiff_t lastofs = 0, ofs = 1;
    if (lt(key, *a)) {
      const std::ptrdiff_t maxofs = hint + 1;
      while (ofs < maxofs) {
        if (lt(key, *(a - ofs))) {
          lastofs = ofs;
          ofs = (ofs << 1) + 1;
        } else {
          break;
        }
      }
      if (ofs > maxofs) ofs = maxofs;
      std::ptrdiff_t k = lastofs;
      lastofs = hint - ofs;
      ofs = hint - k;
    } else {
      const std::ptrdiff_t maxofs = n - hint;
      while (ofs < maxofs) {
        if (lt(key, a[ofs])) break;
        lastofs = ofs;
        ofs = (ofs << 1) + 1;
      }
      if (ofs > maxofs) ofs = maxofs;
      lastofs += hint;
      ofs += hint;
    }
    a -= hint;
    ++lastofs;
    while (lastofs < ofs) {
      std::ptrdiff_t m = lastofs + ((ofs - lastofs) >> 1);
      if (lt(key, a[m]))
        ofs = m;
      else
        lastofs = m + 1;
    }
    return ofs;
  }

  // Merges stack entries i and i + 1, where i is the second or third from the top. The stack is
  // updated before the first comparison.
  void merge_at(std::size_t i) {
    T* pa = pending_[i].base;
    std::ptrdiff_t na = pending_[i].len;
    T* pb = pending_[i + 1].base;
    std::ptrdiff_t nb = pending_[i + 1].len;
    pending_[i].len = na + nb;
    if (i + 3 == pending_.size()) pending_[i + 1] = pending_[i + 2];
    pending_.pop_back();

    // Items of the left run that already precede the right run's first stay put, as do items of
    // the right run not less than the left run's last. For 1, 2, 5, 8 and 3, 4, 9, just 5, 8 and
    // 3, 4 are merged.
    std::ptrdiff_t k = gallop_right(*pb, pa, na, 0);
    pa += k;
    na -= k;
    if (na == 0) return;
    nb = gallop_left(pa[na - 1], pb, nb, nb - 1);
    // Zero is possible only when `less` is inconsistent, because the right run's first item has
    // just compared less than the left's first remaining one.
    if (nb <= 0) return;
    if (na <= nb)
      merge_lo(pa, na, pb, nb);
    else
      merge_hi(pa, na, pb, nb);
  }

  // Merges from the left with the left run in tmp_. The gap between dest and ssb is exactly na
  // items wide at each exit, so copying the rest of tmp_ there restores a full permutation, also
  // after a throw. The trimming in merge_at is a precondition: the right run's first item goes out
  // first, and the left run's last item goes out last.
  void merge_lo(T* ssa, std::ptrdiff_t na, T* ssb, std::ptrdiff_t nb) {
    tmp_.resize(static_cast<std::size_t>(na));
    copy(tmp_.data(), ssa, na);
    T* dest = ssa;
    T* a = tmp_.data();
    std::ptrdiff_t min_gallop = min_gallop_;
    auto fail = [&] { copy(dest, a, na); };
    try {
      *dest++ = *ssb++;
      --nb;
      if (nb == 0) return fail();
      if (na == 1) goto copy_b;
      for (;;) {
        std::ptrdiff_t acount = 0, bcount = 0;
        for (;;) {
          if (lt(*ssb, *a)) {
            *dest++ = *ssb++;
            ++bcount;
            acount = 0;
            --nb;
            if (nb == 0) return fail();
            if (bcount >= min_gallop) break;
          } else {
            *dest++ = *a++;
            ++acount;
            bcount = 0;
            --na;
            if (na == 1) goto copy_b;
            if (acount >= min_gallop) break;
          }
        }
        ++min_gallop;
        do {
          // Each galloping round that pays off lowers the threshold, down to 1, and leaving this
          // mode raises it, so ordered data gallops sooner. min_gallop_ carries the value to later
          // merges.
          min_gallop -= min_gallop > 1;
          min_gallop_ = min_gallop;
          std::ptrdiff_t k = gallop_right(*ssb, a, na, 0);
          acount = k;
          if (k) {
            copy(dest, a, k);
            dest += k;
            a += k;
            na -= k;
            if (na == 1) goto copy_b;
            // A consistent order cannot reach this, since the left run's last item is greater than
            // everything in the right run.
            if (na == 0) return fail();
          }
          *dest++ = *ssb++;
          --nb;
          if (nb == 0) return fail();
          k = gallop_left(*a, ssb, nb, 0);
          bcount = k;
          if (k) {
            copy(dest, ssb, k);
            dest += k;
            ssb += k;
            nb -= k;
            if (nb == 0) return fail();
          }
          *dest++ = *a++;
          --na;
          if (na == 1) goto copy_b;
        } while (acount >= kMinGallop || bcount >= kMinGallop);
        ++min_gallop;
        min_gallop_ = min_gallop;
      }
    } catch (...) {
      fail();
      throw;
    }
  copy_b:
    // One left item remains and it belongs after the rest of the right run.
    copy(dest, ssb, nb);
    dest[nb] = *a;
  }

  // The mirror of merge_lo for a shorter right run: that run sits in tmp_ and the array is filled
  // from the right end, so unread left items are not overwritten. On a tie the right item is
  // placed first, which puts it after its equal.
  void merge_hi(T* ssa, std::ptrdiff_t na, T* ssb, std::ptrdiff_t nb) {
    tmp_.resize(static_cast<std::size_t>(nb));
    T* dest = ssb + nb - 1;
    copy(tmp_.data(), ssb, nb);
    T* basea = ssa;
    T* baseb = tmp_.data();
    T* b = tmp_.data() + nb - 1;
    T* a = ssa + na - 1;
    std::ptrdiff_t min_gallop = min_gallop_;
    auto fail = [&] { copy(dest - (nb - 1), baseb, nb); };
    try {
      *dest-- = *a--;
      --na;
      if (na == 0) return fail();
      if (nb == 1) goto copy_a;
      for (;;) {
        std::ptrdiff_t acount = 0, bcount = 0;
        for (;;) {
          if (lt(*b, *a)) {
            *dest-- = *a--;
            ++acount;
            bcount = 0;
            --na;
            if (na == 0) return fail();
            if (acount >= min_gallop) break;
          } else {
            *dest-- = *b--;
            ++bcount;
            acount = 0;
            --nb;
            if (nb == 1) goto copy_a;
            if (bcount >= min_gallop) break;
          }
        }
        ++min_gallop;
        do {
          min_gallop -= min_gallop > 1;
          min_gallop_ = min_gallop;
          std::ptrdiff_t k = gallop_right(*b, basea, na, na - 1);
          // The search counts the items that stay; the rest move. With na = 10 and a result of 6,
          // four items go right.
          k = na - k;
          acount = k;
          if (k) {
            dest -= k;
            a -= k;
            copy(dest + 1, a + 1, k);
            na -= k;
            if (na == 0) return fail();
          }
          *dest-- = *b--;
          --nb;
          if (nb == 1) goto copy_a;
          k = gallop_left(*a, baseb, nb, nb - 1);
          k = nb - k;
          bcount = k;
          if (k) {
            dest -= k;
            b -= k;
            copy(dest + 1, b + 1, k);
            nb -= k;
            if (nb == 1) goto copy_a;
            if (nb == 0) return fail();
          }
          *dest-- = *a--;
          --na;
          if (na == 0) return fail();
        } while (acount >= kMinGallop || bcount >= kMinGallop);
        ++min_gallop;
        min_gallop_ = min_gallop;
      }
    } catch (...) {
      fail();
      throw;
    }
  copy_a:
    // One right item remains and it precedes the left items still unplaced, so these shift right
    // by one place to free its slot.
    copy(dest + 1 - na, a + 1 - na, na);
    dest -= na;
    a -= na;
    *dest = *b;
  }

  T* base_;
  std::ptrdiff_t n_;
  // A reference, so the comparator must outlive the sorter; py_timsort's own parameter does.
  Less& less_;
  std::ptrdiff_t min_gallop_ = kMinGallop;
  std::vector<Run> pending_;
  // Shared by the merges, so its storage is reused. resize needs T to be default constructible.
  std::vector<T> tmp_;
};

}  // namespace zelmar::detail

namespace zelmar {

// Sorts trivially copyable handles in place with CPython's algorithm; `less(a, b)` is a < b.
template <class T, class Less>
void py_timsort(std::vector<T>& items, Less less) {
  // The sorter holds a raw pointer into items, so `less` must not resize the vector. An empty
  // vector returns from run() before the pointer is used.
  detail::TimSort<T, Less>(items.data(), static_cast<std::ptrdiff_t>(items.size()), less).run();
}

}  // namespace zelmar
