/*
 * Text helpers for the fuzz checks: DisplayListText flattens a display list into one comparable
 * string, Excerpt and Mismatch make failure messages printable, and ReadBytes and WriteBytes move
 * raw bytes to and from files unchanged.
 */
#include "fuzz/FuzzText.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/Files.h"

namespace lumaren::fuzz {

// Every list field and each line's three texts go into one string, so two lists compare for
// equality and can be shown side by side by Mismatch.
std::string DisplayListText(const TDisplayLineList& list) {
  std::ostringstream s;
  s << "style " << static_cast<int>(list.DisplayStyle) << " bg " << list.BgColour << " fg " << list.FontColour
    << " font '" << list.FontName << "' expiry " << list.ExpiryMilliSecs << " index " << list.NodeIndex << " lines";
  for (int i = 0; i < list.Count(); ++i) {
    const TDisplayLine& line = list.Items(i);
    s << " [" << line.TextLeft << "|" << line.TextCentre << "|" << line.TextRight << "]";
  }
  return s.str();
}

std::string Excerpt(std::string_view text) {
  constexpr std::size_t CON_ExcerptBytes = 300;
  std::string out;
  for (const char c : text.substr(0, CON_ExcerptBytes)) {
    const auto b = static_cast<unsigned char>(c);
    // Control bytes, DEL and the backslash itself become \xHH (a line feed gives \x0A), so the
    // excerpt stays on one line and an escaped byte cannot be confused with text that already read
    // \x; buf holds those four characters plus the terminator.
    if (b < 0x20 || b == 0x7F || b == '\\') {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    } else {
      out += c;
    }
  }
  if (text.size() > CON_ExcerptBytes) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

std::string Mismatch(const std::string& what, std::string_view expected, std::string_view got) {
  return what + "\n  expected: " + Excerpt(expected) + "\n  got:      " + Excerpt(got);
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + platform::Utf8String(path));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  // Truncating means a shorter input leaves no tail of the previous file; a failed write is only
  // detected at the flush below.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + platform::Utf8String(path));
}

}  // namespace lumaren::fuzz
