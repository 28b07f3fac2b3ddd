#pragma once
// One running instance per user: the first start listens on a local socket;
// a later start hands its command line to the running one and ends.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumaren::platform {

// The command line of a later start (all its arguments, the program first),
// delivered on the main thread of the running instance.
using TCmdLineReceived = std::function<void(const std::vector<std::string>& commandLine)>;

class TSingleInstance {
 public:
  virtual ~TSingleInstance() = default;

  // True: this process is the running instance and listens for later starts.
  // False: another instance is running and has been handed this command
  // line; the caller ends at once (exit code 0).
  virtual bool IsFirstInstance() const = 0;

  // Replaces the handler for command lines of later starts. Command lines
  // that arrive while no handler is set are acknowledged and dropped.
  virtual void SetOnCmdLineReceived(TCmdLineReceived handler) = 0;
};

// Decides at once whether this is the first instance. Needs the Qt
// application object and runs before the main window exists.
//   companyName, productName: name the socket and its lock file, so two
//     products never meet.
//   commandLine: all arguments, the program first; handed to the running
//     instance by a later start.
//   folder: holds the socket and its lock file; "" is the user's runtime
//     folder (RuntimeDir()), else the program's folder in the user's state
//     home, never a folder shared with other users. A folder that others
//     can write to, or that is not the user's own, is not used: the start
//     then runs without the guard and says so on stderr.
// A socket left behind by a crashed run does not stop the start. A later
// start waits a short moment for the running instance to acknowledge the
// hand-over. Without an answer it says so on stderr; it then ends when the
// silent side is this program (busy, not gone), and runs as the first
// instance when it is some other program.
std::unique_ptr<TSingleInstance> NewSingleInstance(const std::string& companyName,
                                                   const std::string& productName,
                                                   const std::vector<std::string>& commandLine,
                                                   TCmdLineReceived onCmdLineReceived = {},
                                                   const std::string& folder = {});

// The socket's path: folder + "/" + company-product-uid + ".socket", with
// characters other than letters, digits, '.', '_' and '-' replaced by '_'.
std::string SingleInstanceSocketPath(const std::string& folder, const std::string& companyName,
                                     const std::string& productName);

// Makes the folder if missing (the user's alone) and tells whether it is fit
// to hold the socket: a real folder (no link) of the user's own that nobody
// else can write to. why: the reason when it is not.
bool PrivateSocketFolder(const std::string& folder, std::string& why);

// Whether the process at the other end of a connected local socket runs
// this very program file as this user. who: a description of the peer for
// messages ("process 1234, /usr/bin/other").
bool PeerIsThisProgram(std::intptr_t socketDescriptor, std::string& who);

}  // namespace lumaren::platform
