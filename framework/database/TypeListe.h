// TypeListe<T>: a value list that remembers whether it is still sorted, so that a
// removal can use a binary search while it is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

template <class T>
struct TypeListe
{
  std::int32_t Count = 0;

  void Append(const T& X)
  {
    if (FItems.size() == FItems.capacity())
      FItems.reserve(FItems.capacity() < 8 ? 8 : FItems.capacity() + FItems.capacity() / 2);
    if (!FItems.empty() && X < FItems.back()) FTrie = false;
    FItems.push_back(X);
    Count = static_cast<std::int32_t>(FItems.size());
  }

  // The former position of the removed element, or -(Count + 1) when X is absent.
  std::int32_t RemoveOnce(const T& X, bool AFromEnd = false)
  {
    std::int32_t pos = -1;
    if (FTrie && FItems.size() >= 8)
    {
      auto [d, f] = std::equal_range(FItems.begin(), FItems.end(), X);
      if (d != f) pos = static_cast<std::int32_t>((AFromEnd ? f - 1 : d) - FItems.begin());
    }
    else if (AFromEnd)
    {
      for (std::size_t i = FItems.size(); i-- > 0;)
        if (FItems[i] == X)
        {
          pos = static_cast<std::int32_t>(i);
          break;
        }
    }
    else
    {
      auto it = std::find(FItems.begin(), FItems.end(), X);
      if (it != FItems.end()) pos = static_cast<std::int32_t>(it - FItems.begin());
    }
    if (pos < 0) return -(Count + 1);
    FItems.erase(FItems.begin() + pos);
    Count = static_cast<std::int32_t>(FItems.size());
    return pos;
  }

  std::vector<T> Items() const { return FItems; }
  const std::vector<T>& _ItemsByRef() const { return FItems; }
  typename std::vector<T>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<T>::const_iterator end() const { return FItems.end(); }

private:
  std::vector<T> FItems;
  bool FTrie = true;
};
