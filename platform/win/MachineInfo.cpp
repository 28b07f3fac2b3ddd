// Facts for the log header from the Win32 API.

#include "platform/MachineInfo.h"

#include <vector>

#include <windows.h>

#include "platform/win/WideText.h"

namespace lumaren::platform {

namespace {

// The same hash the Linux build gives a screen's name (FNV-1a, 31 bits).
std::int64_t NameHash(const std::string& name) {
  // The FNV-1a steps run over the UTF-8 bytes, each taken as unsigned so bytes above 0x7F are not
  // sign-extended before the XOR; the 32-bit multiply wraps as intended.
  std::uint32_t hash = 2166136261u;
  for (const char byte : name) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 16777619u;
  }
  // Dropping the top bit keeps the handle non-negative: a hash of 0x80000001 becomes 1.
  return static_cast<std::int64_t>(hash & 0x7FFFFFFFu);
}

// GetVersionEx answers what the manifest claims; the kernel's own call
// tells the truth, and ntdll is in every process.
std::string OSName() {
  using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto rtlGetVersion =
      ntdll ? reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
            : nullptr;
  // A missing export or a non-zero status from the call falls back to the bare name rather than
  // guessing a version.
  if (!rtlGetVersion || rtlGetVersion(&version) != 0) return "Windows";
  // Major 1, minor 2 and build 3 would read "Windows 1.2 build 3".
  std::string name = "Windows " + std::to_string(version.dwMajorVersion) + "." +
                     std::to_string(version.dwMinorVersion) + " build " + std::to_string(version.dwBuildNumber);
  // The service-pack text is added only when the system reports one.
  if (version.szCSDVersion[0]) name += " " + Narrow(version.szCSDVersion);
  return name;
}

std::string CPUName() {
  wchar_t name[256] = {};
  // The registry call takes the buffer size in bytes, not characters, so this is 512 for 256 wide
  // characters.
  DWORD size = sizeof name;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, name, &size) != ERROR_SUCCESS)
    return {};
  std::string text = Narrow(name);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int CPUCores() {
  DWORD size = 0;
  ::GetLogicalProcessorInformation(nullptr, &size);
  if (size == 0) return 0;
  // One spare entry guards against a size that is not a whole multiple of the entry size.
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> info(size / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
  if (!::GetLogicalProcessorInformation(info.data(), &size)) return 0;
  int cores = 0;
  for (std::size_t i = 0; i < size / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION); ++i) {
    // Only processor-core entries are counted, so caches, packages and NUMA nodes in the same list
    // are skipped.
    if (info[i].Relationship == RelationProcessorCore) ++cores;
  }
  return cores > 255 ? 255 : cores;
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  // Returning TRUE keeps the enumeration going, so a monitor whose details cannot be read is left
  // out rather than ending the list.
  if (!::GetMonitorInfoW(monitor, &info)) return TRUE;
  TMonitorInfo entry;
  entry.Handle = NameHash(Narrow(info.szDevice));
  entry.Left = info.rcMonitor.left;
  entry.Top = info.rcMonitor.top;
  entry.Width = info.rcMonitor.right - info.rcMonitor.left;
  entry.Height = info.rcMonitor.bottom - info.rcMonitor.top;
  auto& monitors = *reinterpret_cast<std::vector<TMonitorInfo>*>(list);
  // The primary first, as the interface promises.
  if (info.dwFlags & MONITORINFOF_PRIMARY) {
    monitors.insert(monitors.begin(), entry);
  } else {
    monitors.push_back(entry);
  }
  return TRUE;
}

}  // namespace

std::vector<TMonitorInfo> ReadMonitors() {
  std::vector<TMonitorInfo> monitors;
  ::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::string ProgramFilePath() {
  // Long paths need more than MAX_PATH; the call says so by filling the buffer.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A result equal to the buffer size means the path was cut off; a shorter one is the whole
    // path.
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return Narrow(path.data(), length);
    if (path.size() >= 32768) return {};
    // The buffer grows 260, 520, 1040 and so on up to 33280 characters, past the 32768 limit
    // check, after which a still-truncated path gives up.
    path.resize(path.size() * 2);
  }
}

TMachineFacts ReadMachineFacts() {
  TMachineFacts facts;
  facts.ProgramFilePath = ProgramFilePath();
  facts.OSName = OSName();
  facts.CPUName = CPUName();
  facts.CPUCores = CPUCores();
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  if (::GlobalMemoryStatusEx(&memory)) {
    facts.RAMTotal = static_cast<std::int64_t>(memory.ullTotalPhys);
    facts.RAMFree = static_cast<std::int64_t>(memory.ullAvailPhys);
  }
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD computerSize = MAX_COMPUTERNAME_LENGTH + 1;
  // On success the size holds the characters written without the terminator, so it is the exact
  // length to convert.
  if (::GetComputerNameW(computer, &computerSize)) facts.ComputerName = Narrow(computer, computerSize);
  wchar_t user[257] = {};
  DWORD userSize = 257;
  // The user-name size counts the terminator, so the zero-ended text is converted instead.
  if (::GetUserNameW(user, &userSize)) facts.UserName = Narrow(user);
  facts.Monitors = ReadMonitors();
  return facts;
}

}  // namespace lumaren::platform
