#include "protocol/uDatagramText.h"

#include <algorithm>
#include <vector>

#include "protocol/uUtf8.h"
#include "protocol/uXMLCheck.h"

namespace lumaren {

namespace {

// Offsets at which text may be cut, 0 and text.size() included.
std::vector<std::size_t> CutPoints(std::string_view text) {
  std::vector<std::size_t> cuts{0};
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = Utf8LeadLength(static_cast<unsigned char>(text[pos]));
    if (text.compare(pos, 2, "\r\n") == 0) {
      len = 2;  // one line break, which travels as "&#xD;"
    } else if (text.compare(pos, 5, "&#xD;") == 0) {
      len = 5;  // read back as a line break
    }
    pos = std::min(pos + len, text.size());
    cuts.push_back(pos);
  }
  return cuts;
}

}  // namespace

std::string XMLCarriableText(std::string_view text) {
  if (IsXMLText(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const TUtf8Char c = DecodeUtf8(text, pos);
    if (c.Length != 0 && IsXMLChar(c.Code)) {
      out.append(text.substr(pos, c.Length));
      pos += c.Length;
    } else {
      // One replacement per byte that does not start a good character, so
      // the good characters after a broken sequence survive.
      out.append(CON_ReplacementChar);
      ++pos;
    }
  }
  return out;
}

std::string FitDatagram(std::string_view text, const std::function<std::string(const std::string&)>& build,
                        std::size_t limit) {
  std::string whole = build(std::string(text));
  if (whole.size() <= limit) return whole;

  // The document grows with every unit kept, so the longest fitting prefix is
  // found by bisection over the cut points; cuts[low] always fits or is 0.
  const std::vector<std::size_t> cuts = CutPoints(text);
  std::size_t low = 0;
  std::size_t high = cuts.size() - 1;  // known not to fit
  std::string best = build(std::string());
  if (best.size() > limit) return best;
  while (high - low > 1) {
    const std::size_t mid = low + (high - low) / 2;
    std::string candidate = build(std::string(text.substr(0, cuts[mid])));
    if (candidate.size() <= limit) {
      low = mid;
      best = std::move(candidate);
    } else {
      high = mid;
    }
  }
  return best;
}

}  // namespace lumaren
