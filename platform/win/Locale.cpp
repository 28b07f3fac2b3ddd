// The user's date and time separators from the user's regional settings:
// the separator between the first two fields of the short date and of the
// time format ("dd.MM.yyyy" gives ".").

#include "platform/Locale.h"

#include <windows.h>

#include "platform/win/WideText.h"

namespace lumaren::platform {

namespace {

// Field letters of Windows' date and time pictures; quoted text is literal.
bool IsFieldLetter(wchar_t c) {
  return c == L'd' || c == L'M' || c == L'y' || c == L'g' || c == L'h' || c == L'H' || c == L'm' ||
         c == L's' || c == L't';
}

bool UsableSeparator(const std::wstring& s) {
  if (s.empty() || s.size() > 4) return false;
  for (const wchar_t c : s) {
    // Letters belong to words like "de" or "年"; the log keeps plain marks.
    if (c >= 0x80 || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))
      return false;
  }
  return true;
}

std::string PictureSeparator(const std::wstring& picture) {
  std::size_t i = 0;
  while (i < picture.size() && !IsFieldLetter(picture[i])) ++i;
  if (i == picture.size()) return {};
  const wchar_t field = picture[i];
  while (i < picture.size() && picture[i] == field) ++i;
  std::wstring separator;
  for (; i < picture.size() && !IsFieldLetter(picture[i]); ++i) {
    if (picture[i] != L'\'') separator += picture[i];
  }
  if (i == picture.size()) return {};
  return UsableSeparator(separator) ? Narrow(separator) : std::string();
}

std::wstring UserLocaleText(LCTYPE what) {
  wchar_t text[128] = {};
  return ::GetLocaleInfoW(LOCALE_USER_DEFAULT, what, text, 128) > 0 ? text : L"";
}

}  // namespace

TDateTimeSeparators UserDateTimeSeparators() {
  TDateTimeSeparators separators;
  if (std::string date = PictureSeparator(UserLocaleText(LOCALE_SSHORTDATE)); !date.empty()) separators.Date = date;
  if (std::string time = PictureSeparator(UserLocaleText(LOCALE_STIMEFORMAT)); !time.empty()) separators.Time = time;
  return separators;
}

}  // namespace lumaren::platform
