/*
 * Turns a reader's line position into a percentage for the observer.
 */
#include "core/reading.h"

namespace velmora {

void ReadContext::ReportProgress(int64_t done) const {
  const size_t total = lines.Count();
  // Zero lines gives 0; 5 done of 10 gives 50.
  const int position =
      total == 0 ? 0 : static_cast<int>((done * 100) / static_cast<int64_t>(total));
  observer->SetProgress(position);
}

}  // namespace velmora
