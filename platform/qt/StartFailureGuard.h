#pragma once
// While the application object is being made: when Qt finds no window
// system it can start, the program says so in one line on stderr and ends
// with exit status 1, instead of aborting with Qt's advice to reinstall.

#include <QtGlobal>

namespace lumaren::platform {

class TStartFailureGuard {
 public:
  TStartFailureGuard();
  ~TStartFailureGuard();
  TStartFailureGuard(const TStartFailureGuard&) = delete;
  TStartFailureGuard& operator=(const TStartFailureGuard&) = delete;

 private:
  QtMessageHandler FPrevious;
};

}  // namespace lumaren::platform
