#include "protocol/uUtf8.h"

namespace lumaren {

std::size_t Utf8LeadLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

TUtf8Char DecodeUtf8(std::string_view text, std::size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1};
  const std::size_t len = Utf8LeadLength(lead);
  // C0 and C1 would only ever start overlong forms; they count as bytes
  // that cannot lead, like the continuation bytes and F5..FF.
  if (len == 1 || text.size() - pos < len) return {};
  // The payload bits of the lead byte: 5, 4 or 3 of them.
  char32_t code = lead & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return {};
    code = (code << 6) | (next & 0x3F);
  }
  constexpr char32_t CON_Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < CON_Smallest[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, len};
}

}  // namespace lumaren
