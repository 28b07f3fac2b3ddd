#pragma once
// A desk or a kiosk for the end-to-end tests: an X server of the test's own
// (Xvfb on a free display number), with or without a window manager
// (openbox), the pointer and keyboard driven by xdotool, what the server
// knows read back over Xlib; and private D-Bus buses with stand-ins for the
// desktop's screen saver and for logind. Every process started here is
// ended by its pid when the object goes.

#include <QProcess>
#include <QRect>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace lumaren::test {

// A helper program the test starts; its stdout is kept line by line.
class THelperProcess {
 public:
  THelperProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& environment);
  ~THelperProcess();
  THelperProcess(const THelperProcess&) = delete;
  THelperProcess& operator=(const THelperProcess&) = delete;

  bool Started() const { return FStarted; }
  // Waits until a line of stdout contains text; returns that line.
  std::optional<std::string> WaitForLine(const std::string& text, std::chrono::milliseconds timeout);
  // How many lines so far contain text.
  int CountLines(const std::string& text);
  void Stop();

 private:
  void ReadLines();

  QProcess FProcess;
  bool FStarted = false;
  std::string FPartial;
  std::vector<std::string> FLines;
};

// Whether the named program can be found on PATH.
bool HaveProgram(const std::string& name);

class TXServer {
 public:
  TXServer() = default;
  ~TXServer();
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  // Starts Xvfb (1280 x 800) and, with windowManager, openbox on it. Returns
  // why it could not, or an empty string.
  std::string Start(bool windowManager);
  const std::string& Name() const { return FName; }  // ":NN"
  // Ends the X server (and the window manager), as a crash or a shut-down
  // of the display would.
  void Stop();

  // The node's top-level window once it is mapped, by its class.
  std::optional<unsigned long> WaitForNodeWindow(std::chrono::milliseconds timeout);
  // A mapped top-level window whose _NET_WM_NAME (or WM_NAME) is exactly title.
  std::optional<unsigned long> WaitForTitledWindow(const std::string& title, std::chrono::milliseconds timeout);
  // The client area in root coordinates; empty when the window is gone.
  QRect Geometry(unsigned long window);
  // The frame the window manager put around it (its parent below the root),
  // or the client area without one.
  QRect FrameGeometry(unsigned long window);
  // A property of type UTF8_STRING or STRING, as text.
  std::string TextProperty(unsigned long window, const char* name);
  // The names of the atoms a property of type ATOM holds, space-separated.
  std::string AtomNames(unsigned long window, const char* name);
  // How many items a property holds (0 when it is not set).
  unsigned long PropertyLength(unsigned long window, const char* name);
  // Whether a popup (a mapped override-redirect window) shows.
  bool PopupShows();
  // Whether the X screen saver is on (the MIT-SCREEN-SAVER extension's
  // state): the screen blanked or a saver running.
  bool SaverShowing();
  // Sets the server's screen saver timeout and cycle, in seconds.
  void SetScreenSaver(int timeout, int cycle);

  // Runs xdotool with these arguments on this display; false on failure.
  bool Xdotool(const std::vector<std::string>& args);
  // Lets a moment pass for the server, the window manager and the node.
  static void Settle(std::chrono::milliseconds period);

 private:
  _XDisplay* Connection();

  std::unique_ptr<QProcess> FXvfb;
  std::unique_ptr<QProcess> FWindowManager;
  std::string FName;
  _XDisplay* FDisplay = nullptr;
};

// A private bus: dbus-daemon with the session configuration.
class TPrivateBus {
 public:
  TPrivateBus();
  ~TPrivateBus();
  TPrivateBus(const TPrivateBus&) = delete;
  TPrivateBus& operator=(const TPrivateBus&) = delete;
  // Empty when the daemon did not start.
  const std::string& Address() const { return FAddress; }

 private:
  QProcess FDaemon;
  std::string FAddress;
};

// The stand-in services (tests/standin): "screensaver" owns
// org.freedesktop.ScreenSaver, "logind" org.freedesktop.login1, on the bus
// at address. They print one line per call they serve.
std::unique_ptr<THelperProcess> StartStandIn(const std::string& service, const std::string& address);

}  // namespace lumaren::test
