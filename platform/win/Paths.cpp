// Windows keeps settings and logs in the user's roaming application data
// ("C:\Users\<name>\AppData\Roaming"); callers add the company and product.

#include "platform/Paths.h"

#include <filesystem>

#include <windows.h>
#include <shlobj.h>

#include "platform/Files.h"
#include "platform/win/WideText.h"

namespace lumaren::platform {

namespace {

std::string RoamingAppData() {
  wchar_t folder[MAX_PATH] = {};
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return Narrow(folder);
  return RuntimeDir();
}

}  // namespace

std::string ConfigHome() { return RoamingAppData(); }

std::string StateHome() { return RoamingAppData(); }

std::string RuntimeDir() {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  return error ? std::string(".") : Utf8String(temp);
}

}  // namespace lumaren::platform
