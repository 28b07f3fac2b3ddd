#pragma once
// Ends the program the way Linux users expect, through the same close as
// "Exit Program": SIGTERM (systemd, kill, the end of a login session), SIGINT
// (Ctrl+C in a terminal) and SIGHUP (the terminal went away), and the desktop
// session manager's request to save before logging out.
//
// The signal handler only writes a byte to a socket pair; the main thread
// reads it, calls onClose and then ends the event loop (also the loop of a
// modal dialog that was open). Further signals within the grace period are
// taken and dropped, so the close (preferences, log archive) is not cut short
// by the SIGTERM that follows a SIGHUP at the end of a session; a signal
// after it ends the program at once by the signal's default action, saying
// so on stderr, so a close that hangs can still be ended with Ctrl+C.
//
// SIGPIPE is ignored for the rest of the process: a write to a closed pipe
// (stderr of a terminal that went away) fails with EPIPE instead of killing
// the program unsaved.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace lumaren::platform {

inline constexpr std::chrono::seconds CON_CloseGrace{5};

// SIGPIPE ignored from now on; the program calls it first thing, before the
// toolkit can write its first warning. TSignalCloser does it as well.
void IgnoreBrokenPipe();

class TSignalCloser : public QObject {
 public:
  // Installs the handlers; one closer at a time (a second throws
  // std::logic_error). Needs the Qt application object. The program makes
  // it before its modules start and keeps it until they have ended, so a
  // signal during the log's archiving waits its turn as well.
  explicit TSignalCloser(std::function<void()> onClose, std::chrono::milliseconds grace = CON_CloseGrace);
  // Puts the previous handlers back.
  ~TSignalCloser() override;
  TSignalCloser(const TSignalCloser&) = delete;
  TSignalCloser& operator=(const TSignalCloser&) = delete;

  // What a signal calls on the main thread; empty: only the event loop ends.
  void SetOnClose(std::function<void()> onClose) { FOnClose = std::move(onClose); }

 private:
  void ReadSignals();
  void CloseNow();

  std::function<void()> FOnClose;
  int FReadFd = -1;
  std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace lumaren::platform
