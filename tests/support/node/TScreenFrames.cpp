/*
 * Reads the PNG frames a run saved in FFolder, named output0000.png, output0001.png and so on, and
 * waits for one that passes a test. Count and WaitForFrame both probe file names upward from an
 * index and stop at the first missing one. WaitForFrame keeps its cursor across every poll of
 * ProcessEventsUntil, so a frame that did not match is never decoded again.
 */
#include "support/node/TScreenFrames.h"

#include <QString>

#include <cstdio>
#include <string>

#include "support/qt/TEventWait.h"

namespace fs = std::filesystem;

namespace lumaren::test {

fs::path TScreenFrames::FramePath(int index) const {
  char name[32];
  // %04d pads to four digits, so index 7 gives output0007.png; an index past 9999 just makes the
  // name longer.
  std::snprintf(name, sizeof name, "output%04d.png", index);
  return FFolder / name;
}

int TScreenFrames::Count() const {
  // Counting stops at the first gap, so a missing file hides any frames saved after it.
  int count = 0;
  while (fs::exists(FramePath(count))) ++count;
  return count;
}

QImage TScreenFrames::Frame(int index) const {
  // A frame still being written does not decode and reads as null.
  return QImage(QString::fromStdString(FramePath(index).string()), "PNG");
}

std::optional<int> TScreenFrames::WaitForFrame(int from, const std::function<bool(const QImage&)>& match,
                                               std::chrono::milliseconds timeout) const {
  // Declared outside the predicate so each poll resumes where the last one stopped instead of
  // going back to from.
  int next = from;
  std::optional<int> found;
  ProcessEventsUntil(
      [&] {
        while (fs::exists(FramePath(next))) {
          const QImage frame = Frame(next);
          if (frame.isNull()) return false;  // look again once it is written whole
          if (match(frame)) {
            found = next;
            return true;
          }
          // A whole frame that did not match is passed over for good.
          ++next;
        }
        return false;
      },
      timeout);
  // Stays empty when the timeout passes without a match.
  return found;
}

}  // namespace lumaren::test
