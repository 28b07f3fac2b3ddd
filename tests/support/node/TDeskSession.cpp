/*
 * Starts and drives the processes a desktop test needs: helper programs whose standard output is
 * read line by line, an Xvfb server with an optional openbox, and a dbus-daemon bus. Every child
 * is set to receive SIGKILL if the test dies. The long-running children are ended through
 * EndProcess with SIGTERM and then SIGKILL. TXServer opens one Xlib connection lazily through
 * Connection and reuses it for every query. It polls for windows and properties in short steps
 * through Settle, so the caller's Qt events keep running. Helpers signal readiness by printing a
 * line, which WaitForLine and FirstLine look for.
 */
#include "support/node/TDeskSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

#include <stdexcept>

// Xlib last: its macros would meet Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

namespace lumaren::test {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QStringList Args(const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& arg : args) list << Q(arg);
  return list;
}

void DieWithTheTest(QProcess& process) {
  // The modifier runs in the child between fork and exec. PR_SET_PDEATHSIG makes the kernel send
  // it SIGKILL when the thread that started it ends, so no child outlives a crashed test.
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void EndProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  // SIGTERM first with up to 3 seconds to exit, then SIGKILL with up to 3 more.
  process.terminate();
  if (!process.waitForFinished(3000)) {
    process.kill();
    process.waitForFinished(3000);
  }
}

// The first line a process writes, within timeout.
std::string FirstLine(QProcess& process, std::chrono::milliseconds timeout) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!process.canReadLine() && elapsed.elapsed() < timeout.count()) {
    // Stops early once the process has ended without producing more data.
    if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning) break;
  }
  // Without a whole line by the timeout the result is empty, which callers treat as failure;
  // trimmed drops the line break.
  return process.canReadLine() ? process.readLine().trimmed().toStdString() : std::string();
}

// Xlib errors (a window that went away between two calls) are expected
// here and must not end the test.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

std::vector<Window> TopLevelWindows(Display* display) {
  std::vector<Window> windows;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // The result holds the root's children and, one level down, each one's own children, frames and
  // clients alike. A failed query gives an empty list.
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return windows;
  for (unsigned int i = 0; i < count; ++i) {
    windows.push_back(children[i]);
    // A window manager's frame holds the client one level down.
    Window frameRoot = 0;
    Window frameParent = 0;
    Window* inner = nullptr;
    unsigned int innerCount = 0;
    if (XQueryTree(display, children[i], &frameRoot, &frameParent, &inner, &innerCount)) {
      for (unsigned int j = 0; j < innerCount; ++j) windows.push_back(inner[j]);
      if (inner) XFree(inner);
    }
  }
  if (children) XFree(children);
  return windows;
}

bool Viewable(Display* display, Window window) {
  XWindowAttributes attributes;
  // IsViewable needs the window and all its ancestors mapped. A window that has vanished fails
  // XGetWindowAttributes and counts as not viewable.
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

}  // namespace

THelperProcess::THelperProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& environment) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Entries given here override variables of the same name in the test process's own environment.
  for (const auto& [name, value] : environment) env.insert(Q(name), Q(value));
  FProcess.setProcessEnvironment(env);
  FProcess.setProcessChannelMode(QProcess::SeparateChannels);
  // stderr is discarded, so only stdout, which ReadLines reads, has to be drained.
  FProcess.setStandardErrorFile(QProcess::nullDevice());
  DieWithTheTest(FProcess);
  FProcess.start(Q(program), Args(args));
  // Started() then reports whether the program launched within 5 seconds.
  FStarted = FProcess.waitForStarted(5000);
}

THelperProcess::~THelperProcess() { Stop(); }

void THelperProcess::Stop() { EndProcess(FProcess); }

void THelperProcess::ReadLines() {
  FPartial += FProcess.readAllStandardOutput().toStdString();
  std::size_t end = 0;
  // Only complete lines go to FLines, and a trailing fragment stays in FPartial until its newline
  // arrives. For example, reads of "rea" and then "dy\n" make one line, "ready".
  while ((end = FPartial.find('\n')) != std::string::npos) {
    FLines.push_back(FPartial.substr(0, end));
    FPartial.erase(0, end + 1);
  }
}

std::optional<std::string> THelperProcess::WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
  QElapsedTimer elapsed;
  elapsed.start();
  // seen starts at 0, so a matching line that was read before this call is returned at once.
  std::size_t seen = 0;
  for (;;) {
    ReadLines();
    for (; seen < FLines.size(); ++seen)
      if (FLines[seen].find(text) != std::string::npos) return FLines[seen];
    if (elapsed.elapsed() >= timeout.count()) return std::nullopt;
    // Waiting at most 50 ms per round keeps the timeout check close and lets the caller's Qt
    // events run between reads.
    FProcess.waitForReadyRead(50);
    QCoreApplication::processEvents();
  }
}

int THelperProcess::CountLines(const std::string& text) {
  ReadLines();
  int count = 0;
  // Counts every line read since the process started, not only the new ones.
  for (const std::string& line : FLines) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

bool HaveProgram(const std::string& name) { return !QStandardPaths::findExecutable(Q(name)).isEmpty(); }

TXServer::~TXServer() { Stop(); }

void TXServer::Stop() {
  // The connection closes before the servers end. FDisplay is cleared, and EndProcess returns at
  // once for a process that is not running, so the destructor's second Stop does nothing more.
  if (FDisplay) XCloseDisplay(FDisplay);
  FDisplay = nullptr;
  if (FWindowManager) EndProcess(*FWindowManager);
  if (FXvfb) EndProcess(*FXvfb);
}

std::string TXServer::Start(bool windowManager) {
  // Each missing program gives its own message, and nothing is started.
  for (const char* program : {"Xvfb", "xdotool"})
    if (!HaveProgram(program)) return std::string(program) + " is not installed (scripts/install-deps.sh --tests)";
  if (windowManager && !HaveProgram("openbox")) return "openbox is not installed (scripts/install-deps.sh --tests)";
  FXvfb = std::make_unique<QProcess>();
  DieWithTheTest(*FXvfb);
  // -displayfd: the server picks a free display and writes its number.
  FXvfb->start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
  // Xvfb writes the display number to its standard output (fd 1), which FirstLine reads; no line
  // within 10 seconds means it did not start.
  const std::string number = FirstLine(*FXvfb, std::chrono::seconds(10));
  if (number.empty()) return "Xvfb did not start";
  FName = ":" + number;
  if (!Connection()) return "cannot open " + FName;
  if (windowManager) {
    FWindowManager = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", Q(FName));
    FWindowManager->setProcessEnvironment(env);
    FWindowManager->setStandardOutputFile(QProcess::nullDevice());
    FWindowManager->setStandardErrorFile(QProcess::nullDevice());
    DieWithTheTest(*FWindowManager);
    // --sm-disable keeps openbox from connecting to a session manager.
    FWindowManager->start(QStringLiteral("openbox"), {"--sm-disable"});
    // Running once it names its check window on the root.
    Display* display = Connection();
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      // One item of type WINDOW is asked for. The loop polls every 50 ms for up to 10 seconds.
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                         &after, &data);
      if (data) XFree(data);
      if (items == 1) break;
      if (elapsed.elapsed() > 10000) return "openbox did not start";
      QThread::msleep(50);
    }
  }
  // An empty string means success.
  return {};
}

Display* TXServer::Connection() {
  if (!FDisplay && !FName.empty()) {
    FDisplay = XOpenDisplay(FName.c_str());
    // XSetErrorHandler replaces Xlib's handler for the whole process, so from here on errors on
    // this connection do not end the test. A failed XOpenDisplay leaves FDisplay null, and the
    // next call tries again.
    XSetErrorHandler(IgnoreXErrors);
  }
  return FDisplay;
}

std::optional<unsigned long> TXServer::WaitForNodeWindow(std::chrono::milliseconds timeout) {
  QElapsedTimer elapsed;
  elapsed.start();
  Display* display = Connection();
  // The do-while scans at least once, even with a zero timeout.
  do {
    for (const Window window : TopLevelWindows(display)) {
      XClassHint hint{};
      if (!XGetClassHint(display, window, &hint)) continue;
      // Both class strings are freed before the decision on every path. A matching class alone is
      // not enough: the window must also be viewable and titled "Lumaren".
      const bool node = hint.res_class && std::string(hint.res_class) == "Lumaren";
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      if (node && Viewable(display, window) && TextProperty(window, "_NET_WM_NAME") == "Lumaren") return window;
    }
    Settle(std::chrono::milliseconds(50));
  } while (elapsed.elapsed() < timeout.count());
  return std::nullopt;
}

std::optional<unsigned long> TXServer::WaitForTitledWindow(const std::string& title,
                                                           std::chrono::milliseconds timeout) {
  QElapsedTimer elapsed;
  elapsed.start();
  Display* display = Connection();
  do {
    for (const Window window : TopLevelWindows(display)) {
      if (Viewable(display, window) && TextProperty(window, "_NET_WM_NAME") == title) return window;
    }
    Settle(std::chrono::milliseconds(50));
  } while (elapsed.elapsed() < timeout.count());
  return std::nullopt;
}

QRect TXServer::Geometry(unsigned long window) {
  Display* display = Connection();
  // XSync first, so the server has handled the requests sent earlier on this connection before the
  // geometry is read.
  XSync(display, False);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return {};
  int x = 0;
  int y = 0;
  Window child = 0;
  // The window's origin is translated to root coordinates; width and height exclude the border.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return QRect(x, y, attributes.width, attributes.height);
}

QRect TXServer::FrameGeometry(unsigned long window) {
  Display* display = Connection();
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return {};
  if (children) XFree(children);
  // A parent that is the root means no frame, so the client's own geometry is returned.
  return parent == root ? Geometry(window) : Geometry(parent);
}

std::string TXServer::TextProperty(unsigned long window, const char* name) {
  Display* display = Connection();
  const Atom property = XInternAtom(display, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units, so up to 4096 bytes of text are read and longer values are cut
  // there.
  if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &items, &after,
                         &data) != Success)
    return {};
  // Only 8-bit data is taken as text. For it, items counts bytes, so the string takes exactly that
  // many.
  std::string text = data && format == 8 ? std::string(reinterpret_cast<char*>(data), items) : std::string();
  if (data) XFree(data);
  return text;
}

std::string TXServer::AtomNames(unsigned long window, const char* name) {
  Display* display = Connection();
  XSync(display, False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, XA_ATOM, &type, &format,
                         &items, &after, &data) != Success)
    return {};
  std::string names;
  // Xlib hands 32-bit properties back as an array of long, which has the size of Atom, so each
  // item can be read through this cast.
  const auto* atoms = reinterpret_cast<const Atom*>(data);
  for (unsigned long i = 0; data && format == 32 && i < items; ++i) {
    if (char* atomName = XGetAtomName(display, atoms[i])) {
      names += (names.empty() ? "" : " ") + std::string(atomName);
      XFree(atomName);
    }
  }
  if (data) XFree(data);
  return names;
}

unsigned long TXServer::PropertyLength(unsigned long window, const char* name) {
  Display* display = Connection();
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // items is counted in the property's own format units; values longer than 1 << 20 32-bit units
  // report only the part that fits.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False, AnyPropertyType,
                         &type, &format, &items, &after, &data) != Success)
    return 0;
  if (data) XFree(data);
  return items;
}

bool TXServer::PopupShows() {
  Display* display = Connection();
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XSync(display, False);
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
  bool shows = false;
  // Only direct children of the root are checked, and a window 20 pixels or less on either side
  // does not count.
  for (unsigned int i = 0; i < count && !shows; ++i) {
    XWindowAttributes attributes;
    shows = XGetWindowAttributes(display, children[i], &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable && attributes.width > 20 && attributes.height > 20;
  }
  if (children) XFree(children);
  return shows;
}

bool TXServer::SaverShowing() {
  Display* display = Connection();
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
  // ScreenSaverOn covers both a blanked screen and a running saver; the info block is freed with
  // XFree.
  const bool on = info->state == ScreenSaverOn;
  XFree(info);
  return on;
}

void TXServer::SetScreenSaver(int timeout, int cycle) {
  Display* display = Connection();
  XSetScreenSaver(display, timeout, cycle, DontPreferBlanking, AllowExposures);
  // XSync makes sure the setting has reached the server before this returns.
  XSync(display, False);
}

bool TXServer::Xdotool(const std::vector<std::string>& args) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", Q(FName));
  process.setProcessEnvironment(env);
  DieWithTheTest(process);
  process.start(QStringLiteral("xdotool"), Args(args));
  // True only when xdotool exits normally with code 0 within 10 seconds.
  return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void TXServer::Settle(std::chrono::milliseconds period) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < period.count()) {
    // Events are processed in slices of at most 10 ms with a 10 ms sleep between them, so the
    // period is a lower bound, not an exact time.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
}

TPrivateBus::TPrivateBus() {
  // Without dbus-daemon nothing starts and Address stays empty, which callers treat as no bus.
  if (!HaveProgram("dbus-daemon")) return;
  DieWithTheTest(FDaemon);
  FDaemon.setStandardErrorFile(QProcess::nullDevice());
  // --nofork keeps the daemon as the direct child, so EndProcess ends it. --print-address writes
  // its address as the first line of stdout.
  FDaemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
  FAddress = FirstLine(FDaemon, std::chrono::seconds(10));
}

TPrivateBus::~TPrivateBus() { EndProcess(FDaemon); }

std::unique_ptr<THelperProcess> StartStandIn(const std::string& service, const std::string& address) {
  // The service reaches the private bus through DBUS_SESSION_BUS_ADDRESS and runs Qt offscreen,
  // with no X server. If no "ready" line comes within 10 seconds, the null return destroys the
  // helper, which ends its process.
  auto standIn = std::make_unique<THelperProcess>(LUMAREN_STANDIN_EXE, std::vector<std::string>{service},
                                                  std::vector<std::pair<std::string, std::string>>{
                                                      {"DBUS_SESSION_BUS_ADDRESS", address},
                                                      {"QT_QPA_PLATFORM", "offscreen"}});
  // It says so once it owns its name.
  if (!standIn->WaitForLine("ready", std::chrono::seconds(10))) return nullptr;
  return standIn;
}

}  // namespace lumaren::test
