// The pieces of a bug report that depend on the system on Windows: the stack
// trace as module+offset addresses (the program carries no symbols a
// Windows debugger could read).

#include "platform/CrashReport.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/win/CrashReportWin.h"
#include "platform/win/WideText.h"

namespace lumaren::platform {

namespace {

constexpr int CON_MaxFrames = 62;  // what RtlCaptureStackBackTrace takes on every Windows

// Whether address lies inside module's image: a frame past the last one
// the stack walk could trust may point anywhere.
bool InsideImage(HMODULE module, std::uintptr_t address) {
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  if (address < base || dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<std::uintptr_t>(dos->e_lfanew));
  return nt->Signature == IMAGE_NT_SIGNATURE && address - base < nt->OptionalHeader.SizeOfImage;
}

}  // namespace

std::string ModuleOffset(const void* address) {
  HMODULE module = nullptr;
  char text[48];
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module) ||
      !module || !InsideImage(module, reinterpret_cast<std::uintptr_t>(address))) {
    std::snprintf(text, sizeof text, "?+0x%08lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address)));
    return text;
  }
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring name(path, length);
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  std::snprintf(text, sizeof text, "+0x%lx",
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address) -
                                           reinterpret_cast<std::uintptr_t>(module)));
  return Narrow(name) + text;
}

// Frames are module+offset; there is no symbol name to demangle.
std::string DemangleStackFrame(const std::string& frame) { return frame; }

std::vector<std::string> CurrentStackTrace(int skipFrames) {
  void* frames[CON_MaxFrames];
  const USHORT count = ::RtlCaptureStackBackTrace(static_cast<DWORD>(1 + std::max(skipFrames, 0)), CON_MaxFrames,
                                                  frames, nullptr);
  std::vector<std::string> trace;
  for (USHORT i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "#%-3d", static_cast<int>(i));
    trace.push_back(number + ModuleOffset(frames[i]));
  }
  return trace;
}

}  // namespace lumaren::platform
