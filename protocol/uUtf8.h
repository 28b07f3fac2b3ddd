#pragma once
// The one UTF-8 decoder of the program. Every reader of text from outside
// (the XML gate, the text a writer makes carriable, lumaren-ctl's output)
// walks it with these two, so they all agree on what valid UTF-8 is.

#include <cstddef>
#include <string_view>

namespace lumaren {

// One decoded character. Length 0: the bytes at that offset are not valid
// UTF-8, and Code is 0.
struct TUtf8Char {
  char32_t Code = 0;
  std::size_t Length = 0;
};

// The length a lead byte announces: 2 for C2..DF, 3 for E0..EF, 4 for
// F0..F4, 1 for anything else (ASCII, and the bytes that can never lead).
std::size_t Utf8LeadLength(unsigned char lead);

// The character at text[pos] (pos < text.size()). Refused with Length 0:
// a byte that cannot lead (a continuation byte, C0, C1, F5..FF), a lead
// without its continuation bytes, a sequence cut off by the end of text, an
// overlong form, a surrogate (U+D800..U+DFFF) and anything above U+10FFFF.
// The decoder reports and never repairs: each caller decides what an invalid
// byte becomes (the XML gate refuses the text, XMLCarriableText puts U+FFFD
// in its place, lumaren-ctl writes \ufffd or \xNN) and goes on at pos + 1,
// so the good characters after a broken sequence survive.
TUtf8Char DecodeUtf8(std::string_view text, std::size_t pos);

}  // namespace lumaren
