// The UTF-8 decoder every reader of outside text shares: what it takes, what
// it refuses, and that it never reads past the end of the text.

#include <gtest/gtest.h>

#include <string>

#include "protocol/uUtf8.h"

namespace lumaren {
namespace {

struct TDecodeCase {
  const char* what;
  std::string bytes;
  std::size_t length;  // 0: refused
  char32_t code;
};

TEST(DecodeUtf8, TakesEveryFormAtItsBounds) {
  const TDecodeCase cases[] = {
      {"NUL", std::string(1, '\0'), 1, 0x0},
      {"ASCII", "A", 1, 0x41},
      {"last 1-byte", "\x7F", 1, 0x7F},
      {"first 2-byte", "\xC2\x80", 2, 0x80},
      {"e acute", "\xC3\xA9", 2, 0xE9},
      {"last 2-byte", "\xDF\xBF", 2, 0x7FF},
      {"first 3-byte", "\xE0\xA0\x80", 3, 0x800},
      {"euro sign", "\xE2\x82\xAC", 3, 0x20AC},
      {"just below the surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
      {"just above the surrogates", "\xEE\x80\x80", 3, 0xE000},
      {"last 3-byte", "\xEF\xBF\xBF", 3, 0xFFFF},
      {"first 4-byte", "\xF0\x90\x80\x80", 4, 0x10000},
      {"emoji", "\xF0\x9F\x98\x80", 4, 0x1F600},
      {"last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      // Only the first character counts; what follows is not looked at.
      {"followed by more", "\xC3\xA9\xFF", 2, 0xE9},
  };
  for (const TDecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TUtf8Char decoded = DecodeUtf8(c.bytes, 0);
    EXPECT_EQ(decoded.Length, c.length);
    EXPECT_EQ(decoded.Code, c.code);
  }
}

TEST(DecodeUtf8, RefusesEveryKindOfInvalidSequence) {
  const TDecodeCase cases[] = {
      // Bytes that never lead.
      {"lone continuation byte", "\x80", 0, 0},
      {"last continuation byte", "\xBF", 0, 0},
      {"C0 lead (overlong 2-byte)", "\xC0\x80", 0, 0},
      {"C1 lead (overlong 2-byte)", "\xC1\xBF", 0, 0},
      {"F5 lead (above U+10FFFF)", "\xF5\x80\x80\x80", 0, 0},
      {"FE", "\xFE", 0, 0},
      {"FF", "\xFF", 0, 0},
      // Overlong forms a valid lead byte can start.
      {"overlong 3-byte NUL", "\xE0\x80\x80", 0, 0},
      {"overlong 3-byte U+07FF", "\xE0\x9F\xBF", 0, 0},
      {"overlong 4-byte NUL", "\xF0\x80\x80\x80", 0, 0},
      {"overlong 4-byte U+FFFF", "\xF0\x8F\xBF\xBF", 0, 0},
      // UTF-16 surrogates.
      {"first surrogate", "\xED\xA0\x80", 0, 0},
      {"last surrogate", "\xED\xBF\xBF", 0, 0},
      // Beyond the last code point.
      {"U+110000", "\xF4\x90\x80\x80", 0, 0},
      {"largest F4 sequence", "\xF4\xBF\xBF\xBF", 0, 0},
      // A continuation byte missing inside the text.
      {"2-byte, ASCII second", "\xC3" "A", 0, 0},
      {"2-byte, lead second", "\xC3\xC3\xA9", 0, 0},
      {"3-byte, ASCII third", "\xE2\x82" "A", 0, 0},
      {"4-byte, ASCII fourth", "\xF0\x9F\x98" "A", 0, 0},
      // Cut off by the end of the text.
      {"2-byte cut after 1", "\xC3", 0, 0},
      {"3-byte cut after 1", "\xE2", 0, 0},
      {"3-byte cut after 2", "\xE2\x82", 0, 0},
      {"4-byte cut after 1", "\xF0", 0, 0},
      {"4-byte cut after 2", "\xF0\x9F", 0, 0},
      {"4-byte cut after 3", "\xF0\x9F\x98", 0, 0},
  };
  for (const TDecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TUtf8Char decoded = DecodeUtf8(c.bytes, 0);
    EXPECT_EQ(decoded.Length, 0u);
    EXPECT_EQ(decoded.Code, 0u);
  }
}

// Decoding starts at pos and the text's end is the view's end, not the end
// of the buffer behind it: a sequence cut by the view is refused.
TEST(DecodeUtf8, StartsAtPosAndStopsAtTheViewsEnd) {
  const std::string text = "a\xE2\x82\xAC" "b";
  EXPECT_EQ(DecodeUtf8(text, 1).Length, 3u);
  EXPECT_EQ(DecodeUtf8(text, 1).Code, char32_t{0x20AC});
  EXPECT_EQ(DecodeUtf8(text, 2).Length, 0u);  // inside the character
  EXPECT_EQ(DecodeUtf8(text, 4).Code, char32_t{'b'});
  EXPECT_EQ(DecodeUtf8(std::string_view(text).substr(0, 3), 1).Length, 0u);
  EXPECT_EQ(DecodeUtf8(std::string_view(text).substr(0, 4), 1).Length, 3u);
}

TEST(Utf8LeadLength, FollowsTheLeadByteRanges) {
  struct Case {
    unsigned first;
    unsigned last;
    std::size_t length;
  };
  const Case ranges[] = {
      {0x00, 0x7F, 1}, {0x80, 0xC1, 1}, {0xC2, 0xDF, 2}, {0xE0, 0xEF, 3}, {0xF0, 0xF4, 4}, {0xF5, 0xFF, 1},
  };
  for (const Case& range : ranges) {
    for (unsigned byte = range.first; byte <= range.last; ++byte) {
      SCOPED_TRACE(byte);
      EXPECT_EQ(Utf8LeadLength(static_cast<unsigned char>(byte)), range.length);
    }
  }
}

}  // namespace
}  // namespace lumaren
