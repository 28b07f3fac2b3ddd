// The identity stamped into the program file's VERSIONINFO resource by the
// build (Lumaren.rc), read back from the running file itself.

#include "platform/VersionInfo.h"

#include <cstdio>
#include <vector>

#include <windows.h>

#include "platform/MachineInfo.h"
#include "platform/win/WideText.h"

namespace lumaren::platform {

namespace {

std::string QueryString(const std::vector<BYTE>& block, const wchar_t* language, const wchar_t* name) {
  const std::wstring key = std::wstring(L"\\StringFileInfo\\") + language + L"\\" + name;
  wchar_t* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return {};
  // The length counts the terminating zero when there is one.
  while (length > 0 && value[length - 1] == L'\0') --length;
  return Narrow(value, length);
}

}  // namespace

TVersionInfo ReadVersionInfo() {
  TVersionInfo info;
  const std::wstring file = Widen(ProgramFilePath());
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return info;
  std::vector<BYTE> block(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return info;
  // The first language the resource declares; the build writes one.
  struct TTranslation {
    WORD Language;
    WORD CodePage;
  };
  TTranslation* translation = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
      length < sizeof(TTranslation))
    return info;
  wchar_t language[16];
  std::swprintf(language, 16, L"%04x%04x", translation->Language, translation->CodePage);
  info.CompanyName = QueryString(block, language, L"CompanyName");
  info.ProductName = QueryString(block, language, L"ProductName");
  info.FileVersion = QueryString(block, language, L"FileVersion");
  info.ProductVersion = QueryString(block, language, L"ProductVersion");
  return info;
}

}  // namespace lumaren::platform
