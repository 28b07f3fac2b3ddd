// One running instance per user session: the first start owns a named mutex
// and a message-only window named like it; a later start finds the window,
// hands it its command line by WM_COPYDATA and ends. The system releases
// the mutex of a crashed run, so a crash never blocks the next start.

#include "platform/SingleInstance.h"

#include <chrono>
#include <thread>

#include <windows.h>

#include "platform/win/MessageWindow.h"
#include "platform/win/WideText.h"

namespace lumaren::platform {

namespace {

// Tells our hand-over from any other WM_COPYDATA.
constexpr ULONG_PTR CON_CommandLineTag = 0x4C554D31;
// The running instance may just be starting (mutex made, window not yet) or
// busy; a later start waits this long for the window and for its answer.
constexpr auto CON_FindTimeout = std::chrono::milliseconds(1000);
constexpr UINT CON_AckTimeoutMs = 3000;

std::wstring InstanceName(const std::string& companyName, const std::string& productName) {
  std::wstring name = L"Local\\";
  for (const wchar_t c : Widen(companyName + "-" + productName)) {
    const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                       c == L'.' || c == L'_' || c == L'-';
    name += plain ? c : L'_';
  }
  return name + L"-SingleInstance";
}

// Arguments as UTF-8, each ended by a zero byte.
std::string Pack(const std::vector<std::string>& commandLine) {
  std::string packed;
  for (const std::string& argument : commandLine) packed.append(argument).push_back('\0');
  return packed;
}

std::vector<std::string> Unpack(const char* data, std::size_t size) {
  std::vector<std::string> commandLine;
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      commandLine.emplace_back(data + start, i - start);
      start = i + 1;
    }
  }
  return commandLine;
}

BOOL CALLBACK RaiseOwnWindow(HWND window, LPARAM found) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != ::GetCurrentProcessId() || !::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER)) return TRUE;
  if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  ::SetForegroundWindow(window);
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

class TWinSingleInstance final : public TSingleInstance {
 public:
  TWinSingleInstance(const std::wstring& name, const std::vector<std::string>& commandLine,
                     TCmdLineReceived onCmdLineReceived)
      : FOnCmdLineReceived(std::move(onCmdLineReceived)) {
    FMutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    const bool exists = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (FMutex && !exists) {
      FWindow = std::make_unique<TMessageWindow>(
          [this](UINT message, WPARAM wParam, LPARAM lParam) { return Message(message, wParam, lParam); });
      ::SetWindowTextW(FWindow->Handle(), name.c_str());
      FFirst = true;
      return;
    }
    // No mutex at all (no rights to the name): better two instances than none.
    if (!FMutex) {
      FFirst = true;
      return;
    }
    HandOver(name, commandLine);
  }

  ~TWinSingleInstance() override {
    FWindow.reset();
    if (FMutex) ::CloseHandle(FMutex);
  }

  bool IsFirstInstance() const override { return FFirst; }
  void SetOnCmdLineReceived(TCmdLineReceived handler) override { FOnCmdLineReceived = std::move(handler); }

 private:
  static void HandOver(const std::wstring& name, const std::vector<std::string>& commandLine) {
    const auto end = std::chrono::steady_clock::now() + CON_FindTimeout;
    HWND running = nullptr;
    while (!(running = ::FindWindowExW(HWND_MESSAGE, nullptr, nullptr, name.c_str())) &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!running) return;
    // The running instance may come to the front only if this start, which
    // the user just made, lets it.
    DWORD process = 0;
    ::GetWindowThreadProcessId(running, &process);
    ::AllowSetForegroundWindow(process);
    const std::string packed = Pack(commandLine);
    COPYDATASTRUCT data{};
    data.dwData = CON_CommandLineTag;
    data.cbData = static_cast<DWORD>(packed.size());
    data.lpData = const_cast<char*>(packed.data());
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                          CON_AckTimeoutMs, &answer);
  }

  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA) return ::DefWindowProcW(FWindow->Handle(), message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!data || data->dwData != CON_CommandLineTag) return FALSE;
    const std::vector<std::string> commandLine =
        Unpack(static_cast<const char*>(data->lpData), data->lpData ? data->cbData : 0);
    bool raised = false;
    ::EnumWindows(RaiseOwnWindow, reinterpret_cast<LPARAM>(&raised));
    // A copy: the handler may replace itself.
    const TCmdLineReceived handler = FOnCmdLineReceived;
    if (handler) {
      try {
        handler(commandLine);
      } catch (...) {
        // Must not unwind through the system's window procedure.
      }
    }
    return TRUE;
  }

  HANDLE FMutex = nullptr;
  bool FFirst = false;
  TCmdLineReceived FOnCmdLineReceived;
  std::unique_ptr<TMessageWindow> FWindow;
};

}  // namespace

// On Windows the instance is a named kernel object; folder is not used.
std::unique_ptr<TSingleInstance> NewSingleInstance(const std::string& companyName, const std::string& productName,
                                                   const std::vector<std::string>& commandLine,
                                                   TCmdLineReceived onCmdLineReceived, const std::string&) {
  return std::make_unique<TWinSingleInstance>(InstanceName(companyName, productName), commandLine,
                                              std::move(onCmdLineReceived));
}

}  // namespace lumaren::platform
