#include "platform/qt/QtThreadTimer.h"

#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <exception>
#include <memory>
#include <utility>

#include "platform/ThreadTimerBase.h"

namespace lumaren::platform {

namespace {

// A timer without a handler of its own says what escaped on the console.
void WarnAboutException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    qWarning("Exception in a timer tick: %s", e.what());
  } catch (...) {
    qWarning("Unknown exception in a timer tick");
  }
}

// The wait is a single-shot QTimer, because a repeating QTimer keeps its
// own rhythm: after a handler that overran it waits a whole interval from
// the late tick, and its next deadline is fixed before the handler runs, so
// a handler that changes the timer would race it.
class TQtThreadTimer final : public TThreadTimerBase {
 public:
  explicit TQtThreadTimer(TTimerExceptionHandler onException)
      : TThreadTimerBase(onException ? std::move(onException) : WarnAboutException),
        FTimer(std::make_unique<QTimer>()) {
    FTimer->setSingleShot(true);
    // A coarse timer may fire 5 % early or late; the flash must stay 500 ms.
    FTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { Tick(); });
  }

  ~TQtThreadTimer() override {
    FTimer->stop();
    FTimer->disconnect();
    // Destroyed from inside its own tick: the QTimer is still emitting its
    // timeout, so it goes when control is back in the event loop.
    if (InTick()) FTimer.release()->deleteLater();
  }

 private:
  void ArmWait(std::chrono::milliseconds wait) override { FTimer->start(wait); }
  void StopWait() override { FTimer->stop(); }

  std::unique_ptr<QTimer> FTimer;
};

}  // namespace

std::unique_ptr<TThreadTimer> CreateQtThreadTimer(TTimerExceptionHandler onException) {
  return std::make_unique<TQtThreadTimer>(std::move(onException));
}

TThreadTimerFactory QtThreadTimerFactory(TTimerExceptionHandler onException) {
  return [onException] { return CreateQtThreadTimer(onException); };
}

}  // namespace lumaren::platform
