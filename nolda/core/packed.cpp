#include "nolda/core/packed.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace nolda::packed {

void advise_large_block(void* data, std::size_t bytes) {
  if (data == nullptr || bytes < kLargeBlockBytes) return;
#ifdef MADV_HUGEPAGE
  // Only whole huge pages inside the block can be backed by one.
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t to = (start + bytes) & ~(kHuge - 1);
  // Advice only: where the system does not take it, the block is as fast as before.
  if (from < to) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

}  // namespace nolda::packed
