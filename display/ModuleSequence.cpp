/*
 * Runs each start at once and records its end only after the start returns; EndAll takes the ends
 * off and runs them newest first.
 */
#include "display/ModuleSequence.h"

#include <utility>

namespace lumaren {

void TModuleSequence::Start(const std::function<void()>& start, std::function<void()> end) {
  start();
  FEnds.push_back(std::move(end));
}

void TModuleSequence::EndAll() {
  while (!FEnds.empty()) {
    const std::function<void()> end = std::move(FEnds.back());
    FEnds.pop_back();
    end();
  }
}

}  // namespace lumaren
