// Stable sort of a range: the run-based merge sort with galloping (TimSort as
// published). Short ranges are sorted by binary insertion; longer ones by natural
// runs extended to a minimum length and merged under the run-stack invariants. A
// comparer that breaks its contract is detected during a merge.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/Exceptions.h"

inline constexpr const char* kMessageContratComparaison = "Comparison method violates its general contract!";

// The state of one sort lives in a local TEtat, so separate sorts share nothing that changes. T
// must be movable, and default-constructible for the merge buffer. Elements are moved out of the
// range while the comparer runs, so one that throws can leave moved-from elements behind.
template <class T>
class TMergeSort
{
public:
  // Sorts A[lo .. hi - 1]; ACompare(a, b) is negative, zero or positive.
  template <class C>
  static void SortRange(std::vector<T>& A, std::int32_t lo, std::int32_t hi, C ACompare)
  {
    const auto n = static_cast<std::int32_t>(A.size());
    // The bounds are checked before any element is touched. An empty range passes and is left as
    // it is.
    if (lo > hi) throw Exception("fromIndex > toIndex");
    if (lo < 0) throw Exception("fromIndex < 0");
    if (hi > n) throw Exception("toIndex > arrayLen");
    Trier(A.data(), lo, hi, ACompare);
  }
  template <class C>
  static void Sort(std::vector<T>& A, C ACompare)
  {
    SortRange(A, 0, static_cast<std::int32_t>(A.size()), ACompare);
  }

private:
  static constexpr std::int32_t MIN_MERGE = 32;
  // Both the starting value of minGallop and the block length below which a galloping phase ends.
  static constexpr std::int32_t MIN_GALLOP = 7;
  static constexpr std::int32_t TAILLE_TAMPON_INITIAL = 256;

  template <class C>
  struct TEtat
  {
    T* a;
    C& c;
    // How many times in a row one run must win before a merge starts galloping. It carries over
    // from merge to merge, so the sort adapts to its data.
    std::int32_t minGallop = MIN_GALLOP;
    std::vector<T> tmp;
    // The pending runs, bottom first. They are adjacent: runBase[i] + runLen[i] equals runBase[i +
    // 1]. PushRun does not test the bound; it relies on MergeCollapse, whose length rules keep the
    // stack shallow.
    std::int32_t runBase[85];
    std::int32_t runLen[85];
    std::int32_t stackSize = 0;

    TEtat(T* AA, C& AC, std::int32_t ALongueur) : a(AA), c(AC)
    {
      // A merge buffers the shorter of two runs, at most half the elements. A range of 100 gets 51
      // slots, which is enough; one of 1000 starts with 256 and may grow.
      tmp.resize(static_cast<std::size_t>(std::min(ALongueur / 2 + 1, TAILLE_TAMPON_INITIAL)));
    }

    T* EnsureCapacity(std::int32_t AMin)
    {
      if (static_cast<std::int32_t>(tmp.size()) < AMin)
      {
        // The next power of two above the need.
        std::int32_t t = 1;
        while (t <= AMin) t <<= 1;
        // The old contents are dropped, so the capacity must be secured before a run is moved in.
        // A need of 300 gives 512 slots.
        tmp.clear();
        tmp.resize(static_cast<std::size_t>(t));
      }
      return tmp.data();
    }

    void PushRun(std::int32_t ABase, std::int32_t ALen)
    {
      runBase[stackSize] = ABase;
      runLen[stackSize] = ALen;
      ++stackSize;
    }

    // Merges until each run near the top is longer than the next, and longer than the next two
    // together. Lengths 60, 40, 30 break this, as 60 <= 70: 40 and 30 become 70, then 60 and 70
    // become 130.
    void MergeCollapse()
    {
      while (stackSize > 1)
      {
        std::int32_t n = stackSize - 2;
        // The second test looks one run deeper, because a merge at the top can leave the rule
        // broken further down.
        if ((n > 0 && runLen[n - 1] <= runLen[n] + runLen[n + 1]) ||
            (n > 1 && runLen[n - 2] <= runLen[n] + runLen[n - 1]))
        {
          // The middle run joins its shorter neighbour. Only adjacent runs may be merged, or equal
          // elements would change order.
          if (runLen[n - 1] < runLen[n + 1]) --n;
        }
        else if (n < 0 || runLen[n] > runLen[n + 1])
          break;
        MergeAt(n);
      }
    }

    // Once no more runs will come, everything is merged down to one, whatever the length rules
    // say.
    void MergeForceCollapse()
    {
      while (stackSize > 1)
      {
        std::int32_t n = stackSize - 2;
        if (n > 0 && runLen[n - 1] < runLen[n + 1]) --n;
        MergeAt(n);
      }
    }

    // i must be the second or third run from the top, as only then is the stack closed up
    // correctly.
    void MergeAt(std::int32_t i)
    {
      std::int32_t base1 = runBase[i], len1 = runLen[i];
      const std::int32_t base2 = runBase[i + 1];
      std::int32_t len2 = runLen[i + 1];
      // Slot i takes the joined length before the merge itself, while the locals keep the old
      // bounds. When i is third from the top, the topmost run slides down one slot.
      runLen[i] = len1 + len2;
      if (i == stackSize - 3)
      {
        runBase[i + 1] = runBase[i + 2];
        runLen[i + 1] = runLen[i + 2];
      }
      --stackSize;
      // Trims what is already in place at both ends. For 1 3 5 7 and 4 6 9, the 1 and 3 stay, then
      // the 9 stays, and only 5 7 and 4 6 are merged.
      const std::int32_t k = GallopRight(a[base2], a, base1, len1, 0, c);
      base1 += k;
      len1 -= k;
      if (len1 == 0) return;
      len2 = GallopLeft(a[base1 + len1 - 1], a, base2, len2, len2 - 1, c);
      if (len2 == 0) return;
      if (len1 <= len2)
        MergeLo(base1, len1, base2, len2);
      else
        MergeHi(base1, len1, base2, len2);
    }

    // Merges from the left with run 1 in the buffer. It counts on the trimming in MergeAt: the
    // first element of run 2 is less than all of run 1, and the last of run 1 is greater than all
    // of run 2. The free gap before cursor2 equals the number of elements still buffered, so
    // nothing unread is overwritten.
    void MergeLo(std::int32_t base1, std::int32_t len1, std::int32_t base2, std::int32_t len2)
    {
      T* t = EnsureCapacity(len1);
      std::move(a + base1, a + base1 + len1, t);
      std::int32_t cursor1 = 0, cursor2 = base2, dest = base1;
      a[dest++] = std::move(a[cursor2++]);
      if (--len2 == 0)
      {
        std::move(t + cursor1, t + cursor1 + len1, a + dest);
        return;
      }
      // The single element left in run 1 is greater than all of run 2, so run 2 shifts left and it
      // goes last.
      if (len1 == 1)
      {
        std::move(a + cursor2, a + cursor2 + len2, a + dest);
        a[dest + len2] = std::move(t[cursor1]);
        return;
      }
      std::int32_t mg = minGallop;
      for (;;)
      {
        // At least one of the two counts is zero at each test, so their bitwise OR is the length
        // of the current winning streak.
        std::int32_t count1 = 0, count2 = 0;
        bool fin = false;
        do
        {
          // On a tie the element of run 1 is taken, which keeps the sort stable.
          if (c(a[cursor2], t[cursor1]) < 0)
          {
            a[dest++] = std::move(a[cursor2++]);
            ++count2;
            count1 = 0;
            if (--len2 == 0)
            {
              fin = true;
              break;
            }
          }
          else
          {
            a[dest++] = std::move(t[cursor1++]);
            ++count1;
            count2 = 0;
            if (--len1 == 1)
            {
              fin = true;
              break;
            }
          }
        } while ((count1 | count2) < mg);
        if (fin) break;
        do
        {
          // Finds how many buffered elements precede the next one of run 2 and moves them as a
          // block. That next element then follows without another comparison.
          count1 = GallopRight(a[cursor2], t, cursor1, len1, 0, c);
          if (count1 != 0)
          {
            std::move(t + cursor1, t + cursor1 + count1, a + dest);
            dest += count1;
            cursor1 += count1;
            len1 -= count1;
            // A consistent comparer leaves at least one element here, as the last of run 1 is
            // greater than all of run 2. Zero is reported after the loop.
            if (len1 <= 1)
            {
              fin = true;
              break;
            }
          }
          a[dest++] = std::move(a[cursor2++]);
          if (--len2 == 0)
          {
            fin = true;
            break;
          }
          // GallopLeft stops before equal elements, so those of run 2 stay behind t[cursor1].
          count2 = GallopLeft(t[cursor1], a, cursor2, len2, 0, c);
          if (count2 != 0)
          {
            std::move(a + cursor2, a + cursor2 + count2, a + dest);
            dest += count2;
            cursor2 += count2;
            len2 -= count2;
            if (len2 == 0)
            {
              fin = true;
              break;
            }
          }
          a[dest++] = std::move(t[cursor1++]);
          if (--len1 == 1)
          {
            fin = true;
            break;
          }
          // Each round makes galloping easier to enter again, and leaving the phase costs 2: from
          // 7, three rounds give 4, then 6.
          --mg;
        } while (count1 >= MIN_GALLOP || count2 >= MIN_GALLOP);
        if (fin) break;
        if (mg < 0) mg = 0;
        mg += 2;
      }
      minGallop = mg < 1 ? 1 : mg;
      // With one element left, it goes after the rest of run 2. With none left, the comparer
      // contradicted itself. With more, run 2 is used up and the buffer fills the gap.
      if (len1 == 1)
      {
        std::move(a + cursor2, a + cursor2 + len2, a + dest);
        a[dest + len2] = std::move(t[cursor1]);
      }
      else if (len1 == 0)
        throw Exception(kMessageContratComparaison);
      else
        std::move(t + cursor1, t + cursor1 + len1, a + dest);
    }

    // The mirror of MergeLo for a shorter run 2: that run is buffered and the result is filled
    // from the right, so the free gap lies after cursor1.
    void MergeHi(std::int32_t base1, std::int32_t len1, std::int32_t base2, std::int32_t len2)
    {
      T* t = EnsureCapacity(len2);
      std::move(a + base2, a + base2 + len2, t);
      std::int32_t cursor1 = base1 + len1 - 1, cursor2 = len2 - 1, dest = base2 + len2 - 1;
      a[dest--] = std::move(a[cursor1--]);
      if (--len1 == 0)
      {
        // The buffered elements take the len2 slots that end at dest.
        std::move(t, t + len2, a + dest - (len2 - 1));
        return;
      }
      if (len2 == 1)
      {
        dest -= len1;
        cursor1 -= len1;
        // The source and destination overlap, with the destination to the right, so the move must
        // run from the end.
        std::move_backward(a + cursor1 + 1, a + cursor1 + 1 + len1, a + dest + 1 + len1);
        a[dest] = std::move(t[cursor2]);
        return;
      }
      std::int32_t mg = minGallop;
      for (;;)
      {
        std::int32_t count1 = 0, count2 = 0;
        bool fin = false;
        do
        {
          // Filling from the right, a tie takes the element of run 2 first, so it lands behind its
          // equal from run 1.
          if (c(t[cursor2], a[cursor1]) < 0)
          {
            a[dest--] = std::move(a[cursor1--]);
            ++count1;
            count2 = 0;
            if (--len1 == 0)
            {
              fin = true;
              break;
            }
          }
          else
          {
            a[dest--] = std::move(t[cursor2--]);
            ++count2;
            count1 = 0;
            if (--len2 == 1)
            {
              fin = true;
              break;
            }
          }
        } while ((count1 | count2) < mg);
        if (fin) break;
        do
        {
          // GallopRight counts the elements not greater than the key; the others move as a block.
          // With 10 left and an answer of 6, 4 move.
          count1 = len1 - GallopRight(t[cursor2], a, base1, len1, len1 - 1, c);
          if (count1 != 0)
          {
            dest -= count1;
            cursor1 -= count1;
            len1 -= count1;
            std::move_backward(a + cursor1 + 1, a + cursor1 + 1 + count1, a + dest + 1 + count1);
            if (len1 == 0)
            {
              fin = true;
              break;
            }
          }
          a[dest--] = std::move(t[cursor2--]);
          if (--len2 == 1)
          {
            fin = true;
            break;
          }
          // GallopLeft counts the buffered elements less than a[cursor1]; equal ones belong to the
          // block that goes behind it.
          count2 = len2 - GallopLeft(a[cursor1], t, 0, len2, len2 - 1, c);
          if (count2 != 0)
          {
            dest -= count2;
            cursor2 -= count2;
            len2 -= count2;
            std::move(t + cursor2 + 1, t + cursor2 + 1 + count2, a + dest + 1);
            if (len2 <= 1)
            {
              fin = true;
              break;
            }
          }
          a[dest--] = std::move(a[cursor1--]);
          if (--len1 == 0)
          {
            fin = true;
            break;
          }
          --mg;
        } while (count1 >= MIN_GALLOP || count2 >= MIN_GALLOP);
        if (fin) break;
        if (mg < 0) mg = 0;
        mg += 2;
      }
      minGallop = mg < 1 ? 1 : mg;
      // The one element left is the first of run 2, less than all of run 1, so the rest of run 1
      // shifts right and it goes in front.
      if (len2 == 1)
      {
        dest -= len1;
        cursor1 -= len1;
        std::move_backward(a + cursor1 + 1, a + cursor1 + 1 + len1, a + dest + 1 + len1);
        a[dest] = std::move(t[cursor2]);
      }
      else if (len2 == 0)
        throw Exception(kMessageContratComparaison);
      else
        std::move(t, t + len2, a + dest - (len2 - 1));
    }
  };

  template <class C>
  static void Trier(T* a, std::int32_t lo, std::int32_t hi, C& c)
  {
    std::int32_t nRemaining = hi - lo;
    if (nRemaining < 2) return;
    if (nRemaining < MIN_MERGE)
    {
      const std::int32_t initRunLen = CountRunAndMakeAscending(a, lo, hi, c);
      BinarySort(a, lo, hi, lo + initRunLen, c);
      return;
    }
    TEtat<C> e(a, c, nRemaining);
    const std::int32_t minRun = MinRunLength(nRemaining);
    do
    {
      std::int32_t runLen = CountRunAndMakeAscending(a, lo, hi, c);
      if (runLen < minRun)
      {
        // A natural run that is too short is extended to minRun, or to the end of the range if
        // less remains. BinarySort starts after the part already in order.
        const std::int32_t force = nRemaining <= minRun ? nRemaining : minRun;
        BinarySort(a, lo, lo + force, lo + runLen, c);
        runLen = force;
      }
      e.PushRun(lo, runLen);
      e.MergeCollapse();
      lo += runLen;
      nRemaining -= runLen;
    } while (nRemaining != 0);
    e.MergeForceCollapse();
  }

  // Expects a[lo .. start - 1] to be in ascending order already and inserts the remaining elements
  // one by one.
  template <class C>
  static void BinarySort(T* a, std::int32_t lo, std::int32_t hi, std::int32_t start, C& c)
  {
    if (start == lo) ++start;
    for (; start < hi; ++start)
    {
      T pivot = std::move(a[start]);
      std::int32_t left = lo, right = start;
      while (left < right)
      {
        const std::int32_t mid = static_cast<std::int32_t>(static_cast<std::uint32_t>(left + right) >> 1);
        // An equal element sends the search right, so the pivot lands after its equals and the
        // order is stable.
        if (c(pivot, a[mid]) < 0)
          right = mid;
        else
          left = mid + 1;
      }
      std::move_backward(a + left, a + start, a + start + 1);
      a[left] = std::move(pivot);
    }
  }

  // Needs at least one element. Returns the length of the run that starts at lo, ascending on
  // return.
  template <class C>
  static std::int32_t CountRunAndMakeAscending(T* a, std::int32_t lo, std::int32_t hi, C& c)
  {
    std::int32_t runHi = lo + 1;
    if (runHi == hi) return 1;
    // A descending run must be strict, since reversing it would swap equal elements. For 5 3 3 1
    // the run is 5 3, turned into 3 5, with length 2.
    if (c(a[runHi++], a[lo]) < 0)
    {
      while (runHi < hi && c(a[runHi], a[runHi - 1]) < 0) ++runHi;
      std::reverse(a + lo, a + runHi);
    }
    else
      while (runHi < hi && c(a[runHi], a[runHi - 1]) >= 0) ++runHi;
    return runHi - lo;
  }

  // Halves n until it is below 32 and adds 1 if any bit shifted out was set, so that the number of
  // runs is at or just below a power of two. 100 gives 25, four runs; 65 gives 16 + 1 = 17.
  static std::int32_t MinRunLength(std::int32_t n)
  {
    std::int32_t r = 0;
    while (n >= MIN_MERGE)
    {
      r |= (n & 1);
      n >>= 1;
    }
    return n + r;
  }

  // The position at which to insert key in a[base .. base + len - 1]: before the
  // leftmost equal element.
  template <class C>
  static std::int32_t GallopLeft(const T& key, const T* a, std::int32_t base, std::int32_t len, std::int32_t hint, C& c)
  {
    // Probes at distances 1, 3, 7, 15 from hint, an index within the len elements, until the key
    // is bracketed. A hint near the answer makes this cheap.
    std::int32_t lastOfs = 0, ofs = 1;
    if (c(key, a[base + hint]) > 0)
    {
      const std::int32_t maxOfs = len - hint;
      while (ofs < maxOfs && c(key, a[base + hint + ofs]) > 0)
      {
        lastOfs = ofs;
        ofs = (ofs << 1) + 1;
        // Doubling beyond the int32 range yields a negative value, which is replaced by the limit.
        if (ofs <= 0) ofs = maxOfs;
      }
      if (ofs > maxOfs) ofs = maxOfs;
      lastOfs += hint;
      ofs += hint;
    }
    else
    {
      const std::int32_t maxOfs = hint + 1;
      while (ofs < maxOfs && c(key, a[base + hint - ofs]) <= 0)
      {
        lastOfs = ofs;
        ofs = (ofs << 1) + 1;
        if (ofs <= 0) ofs = maxOfs;
      }
      if (ofs > maxOfs) ofs = maxOfs;
      // Distances to the left are turned into indexes, which swaps the bounds: with hint 9,
      // distances 3 and 7 become 6 and 2.
      const std::int32_t tmp = lastOfs;
      lastOfs = hint - ofs;
      ofs = hint - tmp;
    }
    // The element at lastOfs is known to be less than the key, or lastOfs is -1, just before the
    // range. The binary search therefore starts one further on.
    ++lastOfs;
    while (lastOfs < ofs)
    {
      const std::int32_t m = lastOfs + ((ofs - lastOfs) >> 1);
      if (c(key, a[base + m]) > 0)
        lastOfs = m + 1;
      else
        ofs = m;
    }
    return ofs;
  }

  // The same, after the rightmost equal element.
  template <class C>
  static std::int32_t GallopRight(const T& key, const T* a, std::int32_t base, std::int32_t len, std::int32_t hint, C& c)
  {
    std::int32_t ofs = 1, lastOfs = 0;
    // Differs from GallopLeft in its treatment of ties: an equal element counts as lying before
    // the key, so the search goes on to its right.
    if (c(key, a[base + hint]) < 0)
    {
      const std::int32_t maxOfs = hint + 1;
      while (ofs < maxOfs && c(key, a[base + hint - ofs]) < 0)
      {
        lastOfs = ofs;
        ofs = (ofs << 1) + 1;
        if (ofs <= 0) ofs = maxOfs;
      }
      if (ofs > maxOfs) ofs = maxOfs;
      const std::int32_t tmp = lastOfs;
      lastOfs = hint - ofs;
      ofs = hint - tmp;
    }
    else
    {
      const std::int32_t maxOfs = len - hint;
      while (ofs < maxOfs && c(key, a[base + hint + ofs]) >= 0)
      {
        lastOfs = ofs;
        ofs = (ofs << 1) + 1;
        if (ofs <= 0) ofs = maxOfs;
      }
      if (ofs > maxOfs) ofs = maxOfs;
      lastOfs += hint;
      ofs += hint;
    }
    // Here the element at lastOfs is not greater than the key, and the one at ofs is greater or
    // ofs is len.
    ++lastOfs;
    while (lastOfs < ofs)
    {
      const std::int32_t m = lastOfs + ((ofs - lastOfs) >> 1);
      if (c(key, a[base + m]) < 0)
        ofs = m;
      else
        lastOfs = m + 1;
    }
    return ofs;
  }
};
