#pragma once
// Modules started one after the other and ended in the reverse order: the
// program's main block starts them before any window exists and ends them
// after its event loop, also when a start fails half-way or an exception
// leaves the loop.

#include <functional>
#include <vector>

namespace lumaren {

class TModuleSequence {
 public:
  TModuleSequence() = default;
  // Ends whatever is still running.
  ~TModuleSequence() { EndAll(); }

  TModuleSequence(const TModuleSequence&) = delete;
  TModuleSequence& operator=(const TModuleSequence&) = delete;

  // Runs start; end is kept for EndAll only when start returned. A start
  // that throws leaves the modules started before it running.
  void Start(const std::function<void()>& start, std::function<void()> end);

  // Ends every module still running, newest first. Each end is taken off
  // before it runs, so an end that throws or calls EndAll again is never
  // run twice; a second call does nothing.
  void EndAll();

 private:
  std::vector<std::function<void()>> FEnds;
};

}  // namespace lumaren
