/*
 * Draws the process's hash key on first use, from two reads of the random source.
 */
#include "framework/peers/IndexGUID.h"

#include <random>

namespace kv_detail
{
std::uint64_t CleIndexGUID()
{
  static const std::uint64_t cle = [] {
    std::random_device source;
    return (static_cast<std::uint64_t>(source()) << 32) ^ source();
  }();
  return cle;
}
}  // namespace kv_detail
