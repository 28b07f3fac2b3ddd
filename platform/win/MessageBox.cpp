#include "platform/MessageBox.h"

#include <windows.h>

#include "platform/VersionInfo.h"
#include "platform/win/WideText.h"

namespace lumaren::platform {

// Owned by the active window of this thread, so it stays in front of it.
void ShowInformationBox(const std::string& text) {
  ::MessageBoxW(::GetActiveWindow(), Widen(text).c_str(), Widen(ReadVersionInfo().ProductName).c_str(),
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace lumaren::platform
