#pragma once
// UTF-8, the program's text everywhere, to and from the UTF-16 of the Win32
// calls. Invalid input becomes U+FFFD rather than failing.

#include <string>

namespace lumaren::platform {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
std::string Narrow(const wchar_t* utf16, std::size_t length);

}  // namespace lumaren::platform
