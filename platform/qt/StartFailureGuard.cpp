/*
 * Installs a Qt message handler for as long as the guard lives: a fatal message ends the process
 * with status 1, and every other message goes to the handler that was there before, or is
 * formatted to stderr when there was none. The constructor stores the previous handler where the
 * free function can read it; the destructor reinstalls it and clears that copy.
 */
#include "platform/qt/StartFailureGuard.h"

#include <QString>

#include <unistd.h>

#include <cstdio>

namespace lumaren::platform {

namespace {

QtMessageHandler PreviousHandler = nullptr;

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs("lumaren: no usable display: the window system could not be started\n", stderr);
    std::fflush(stderr);
    // _exit ends at once without flushing stdio, hence the fflush above; Qt never gets back
    // control to abort.
    _exit(1);
  }
  // Qt's warnings on the way (a missing plugin library) still reach stderr.
  if (PreviousHandler) {
    PreviousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

TStartFailureGuard::TStartFailureGuard() : FPrevious(qInstallMessageHandler(OnMessage)) {
  PreviousHandler = FPrevious;
}

TStartFailureGuard::~TStartFailureGuard() {
  qInstallMessageHandler(FPrevious);
  PreviousHandler = nullptr;
}

}  // namespace lumaren::platform
