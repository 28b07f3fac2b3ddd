/*
 * Decides whether a text is well-formed XML, in two passes. FindBadChar first makes sure every
 * byte sequence is valid UTF-8 and a character XML allows. TWellFormedChecker then walks the
 * grammar once with a byte cursor: an optional declaration, comments and processing instructions,
 * an optional DOCTYPE whose internal subset is checked for syntax only, the single root element,
 * and trailing Misc. Nesting is tracked on vectors rather than through recursion. Only character
 * references and the five predefined entities are accepted in content, and nothing is expanded.
 * Any failure throws EXMLError naming the byte offset where checking stopped.
 */
#include "protocol/uXMLCheck.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/uUtf8.h"
#include "protocol/uXMLHelpers.h"

namespace lumaren {

namespace {

// ---- Characters ---------------------------------------------------------

bool IsNameStartChar(char32_t c) {
  // Digits, '-', '.', 0xD7 and 0xF7 are absent here, so they may appear inside a name but never
  // start one.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '_' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Takes a single byte, so only these four ASCII bytes count as white space and no byte of a
// multi-byte character can match.
bool IsS(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The tab is not in this set, so a public identifier containing a tab is refused.
bool IsPubidChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c == ' ' || c == '\r' || c == '\n' ||
         std::string_view("-'()+,./:=?;!*#@$_%").find(c) != std::string_view::npos;
}

// Returns the offset of the first byte that is not valid UTF-8 or not a Char,
// or npos.
std::size_t FindBadChar(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    // Bytes 0x20..0x7F are always one-byte characters XML allows, so they skip the decoder.
    if (b >= 0x20 && b < 0x80) {  // the common case first
      ++pos;
      continue;
    }
    // Control bytes below 0x20 also come here: they decode with length 1, and IsXMLChar refuses
    // all of them except tab, LF and CR. For "a\x01" the result is 1.
    const TUtf8Char c = DecodeUtf8(text, pos);
    if (c.Length == 0 || !IsXMLChar(c.Code)) return pos;
    pos += c.Length;
  }
  return std::string_view::npos;
}

// ---- Grammar ------------------------------------------------------------

// Where a reference stands decides which references are allowed.
enum class TRefPlace { Content, AttValue, EntityValue };

// One pass over text that has already been found to be valid UTF-8 made of
// Chars. Nesting is kept on explicit stacks, so deep documents cannot
// exhaust the call stack.
class TWellFormedChecker {
 public:
  // Keeps a view only; the caller's text must outlive the checker, because the names in FAttNames
  // and in the open-element stack point into it.
  explicit TWellFormedChecker(std::string_view text) : FText(text) {}

  void Run() {
    // The declaration needs white space after "<?xml" and is only looked for at offset 0.
    // "<?xml-stylesheet ...?>" therefore falls through to ReadPI as an ordinary instruction, and a
    // declaration anywhere later is refused by ReadPI.
    if (StartsWith("<?xml") && FText.size() > 5 && IsS(FText[5])) ReadXMLDecl();
    ReadMisc();
    if (StartsWith("<!DOCTYPE")) {
      ReadDoctype();
      ReadMisc();
    }
    if (AtEnd()) Fail("no root element");
    // Anything other than markup here, such as leading text, is refused before an element is
    // attempted.
    if (Cur() != '<') Fail("text outside the root element");
    ReadElement();
    ReadMisc();
    if (!AtEnd()) Fail("content after the root element");
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // The offset is FPos at the moment of failure, which is usually where the unexpected byte
    // stands.
    throw EXMLError("XML not well-formed at byte " + std::to_string(FPos) + ": " + what);
  }

  bool AtEnd() const { return FPos >= FText.size(); }
  // At the end this returns '\0'. A NUL can never be inside the text, because the first pass
  // refuses it, so the end never matches any delimiter the callers test for.
  char Cur() const { return AtEnd() ? '\0' : FText[FPos]; }
  bool StartsWith(std::string_view s) const { return FText.substr(FPos, s.size()) == s; }

  void Expect(std::string_view s) {
    if (!StartsWith(s)) Fail("expected \"" + std::string(s) + "\"");
    FPos += s.size();
  }

  // Returns whether anything was consumed, so callers can tell required white space from optional
  // white space.
  bool SkipS() {
    const std::size_t start = FPos;
    while (!AtEnd() && IsS(FText[FPos])) ++FPos;
    return FPos > start;
  }

  void RequireS() {
    if (!SkipS()) Fail("white space expected");
  }

  char32_t PeekCode(std::size_t& len) const {
    // The first pass has already proved the text valid, so a length of 0 here means only that the
    // end was reached.
    const TUtf8Char c = AtEnd() ? TUtf8Char{} : DecodeUtf8(FText, FPos);
    len = c.Length;
    return c.Code;
  }

  std::string_view ReadName() {
    const std::size_t start = FPos;
    std::size_t len = 0;
    if (!IsNameStartChar(PeekCode(len))) Fail("name expected");
    FPos += len;
    // The loop stops at the end, where the length is 0, or at the first character that cannot
    // continue a name.
    for (char32_t c = PeekCode(len); len != 0 && IsNameChar(c); c = PeekCode(len)) FPos += len;
    return FText.substr(start, FPos - start);
  }

  void ReadNmtoken() {
    const std::size_t start = FPos;
    std::size_t len = 0;
    // Unlike a name, a token may start with any name character: "1a" and "-x" are accepted here.
    for (char32_t c = PeekCode(len); len != 0 && IsNameChar(c); c = PeekCode(len)) FPos += len;
    if (FPos == start) Fail("name token expected");
  }

  void ReadEq() {
    SkipS();
    Expect("=");
    SkipS();
  }

  char ReadOpeningQuote() {
    const char q = Cur();
    if (q != '"' && q != '\'') Fail("quoted value expected");
    ++FPos;
    return q;
  }

  // A quoted literal without references; returns its content.
  std::string_view ReadLiteral() {
    const char q = ReadOpeningQuote();
    // A literal ends at the next byte equal to its opening quote, so a double-quoted literal may
    // hold single quotes but never a double quote.
    const std::size_t end = FText.find(q, FPos);
    if (end == std::string_view::npos) Fail("unterminated literal");
    const std::string_view value = FText.substr(FPos, end - FPos);
    // Skips past the closing quote.
    FPos = end + 1;
    return value;
  }

  // At "&".
  void ReadReference(TRefPlace place) {
    ++FPos;
    // A character reference starts "&#", and only a lowercase 'x' marks it as hexadecimal;
    // "&#X41;" fails on the 'X'.
    if (Cur() == '#') {
      ++FPos;
      const bool hex = Cur() == 'x';
      if (hex) ++FPos;
      std::uint32_t value = 0;
      std::size_t digits = 0;
      for (;; ++FPos, ++digits) {
        const char c = Cur();
        int d;
        if (c >= '0' && c <= '9') {
          d = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
          d = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
          d = c - 'A' + 10;
        } else {
          break;
        }
        // Saturate above the last code point; leading zeros are allowed.
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
      }
      if (digits == 0) Fail("character reference without digits");
      Expect(";");
      if (!IsXMLChar(value)) Fail("character reference to a character XML does not allow");
      return;
    }
    const std::string_view name = ReadName();
    Expect(";");
    // In an entity value a general entity reference is only recorded, not
    // expanded, so any name is fine there.
    if (place == TRefPlace::EntityValue) return;
    // In content and attribute values only the five predefined entities pass; any other name such
    // as "&nbsp;" fails because nothing is expanded.
    if (name != "lt" && name != "gt" && name != "amp" && name != "apos" && name != "quot")
      Fail("reference to the entity \"" + std::string(name) + "\", which is not expanded");
  }

  void ReadAttValue() {
    const char q = ReadOpeningQuote();
    for (;;) {
      if (AtEnd()) Fail("unterminated attribute value");
      const char c = Cur();
      if (c == q) {
        ++FPos;
        return;
      }
      // Other bytes, including every byte of a multi-byte character, are stepped over one at a
      // time, since none of them equals a quote, '<' or '&'.
      if (c == '<') Fail("\"<\" in an attribute value");
      if (c == '&') {
        ReadReference(TRefPlace::AttValue);
      } else {
        ++FPos;
      }
    }
  }

  // At "<!--".
  void ReadComment() {
    FPos += 4;
    // The first "--" after the opener must be the start of "-->": "<!-- a -- b -->" fails at the
    // first "--".
    const std::size_t dashes = FText.find("--", FPos);
    if (dashes == std::string_view::npos) Fail("unterminated comment");
    // Moves the cursor to the dashes so that a failure is reported there.
    FPos = dashes;
    if (FText.substr(dashes, 3) != "-->") Fail("\"--\" inside a comment");
    FPos += 3;
  }

  // At "<?".
  void ReadPI() {
    FPos += 2;
    const std::string_view target = ReadName();
    // OR-ing with 0x20 lower-cases ASCII letters, so "XML", "Xml" and "xml" are all refused as
    // targets.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
        (target[2] | 0x20) == 'l')
      Fail("processing instruction named \"xml\" (the declaration must come first)");
    // An instruction with a target and no data may close at once; otherwise white space must
    // separate the target from data, which runs to the first "?>".
    if (StartsWith("?>")) {
      FPos += 2;
      return;
    }
    RequireS();
    const std::size_t end = FText.find("?>", FPos);
    if (end == std::string_view::npos) Fail("unterminated processing instruction");
    FPos = end + 2;
  }

  // At "<![CDATA[" inside an element.
  void ReadCDATA() {
    FPos += 9;
    // CDATA sections do not nest; the first "]]>" ends the section.
    const std::size_t end = FText.find("]]>", FPos);
    if (end == std::string_view::npos) Fail("unterminated CDATA section");
    FPos = end + 3;
  }

  // Comments, processing instructions and white space.
  void ReadMisc() {
    // Repeats until something other than white space, a comment or an instruction comes next.
    for (;;) {
      SkipS();
      if (StartsWith("<!--")) {
        ReadComment();
      } else if (StartsWith("<?")) {
        ReadPI();
      } else {
        return;
      }
    }
  }

  // At "<?xml" followed by white space, at the very start.
  void ReadXMLDecl() {
    FPos += 5;
    RequireS();
    Expect("version");
    ReadEq();
    const std::string_view version = ReadLiteral();
    // Accepts "1.0" and "1.1"; refuses "1.", "2.0" and "1.x".
    if (version.size() < 3 || version.substr(0, 2) != "1." ||
        !std::all_of(version.begin() + 2, version.end(), [](char c) { return c >= '0' && c <= '9'; }))
      Fail("XML version must be 1.x");
    // Encoding and standalone are each optional and must each be preceded by white space, and they
    // must come in this order.
    bool space = SkipS();
    if (space && StartsWith("encoding")) {
      FPos += 8;
      ReadEq();
      // The name is checked but not obeyed: the bytes are always UTF-8.
      const std::string_view enc = ReadLiteral();
      const auto encChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
      };
      // The name must start with an ASCII letter and contain only letters, digits, '.', '_' and
      // '-': "UTF-8" passes, "8bit" fails.
      if (enc.empty() || !((enc[0] | 0x20) >= 'a' && (enc[0] | 0x20) <= 'z') ||
          !std::all_of(enc.begin(), enc.end(), encChar))
        Fail("bad encoding name");
      space = SkipS();
    }
    if (space && StartsWith("standalone")) {
      FPos += 10;
      ReadEq();
      const std::string_view sd = ReadLiteral();
      if (sd != "yes" && sd != "no") Fail("standalone must be yes or no");
      SkipS();
    }
    Expect("?>");
  }

  // The content of a system literal is not checked further.
  void ReadSystemLiteral() { ReadLiteral(); }

  void ReadPubidLiteral() {
    const std::string_view id = ReadLiteral();
    if (!std::all_of(id.begin(), id.end(), IsPubidChar)) Fail("bad character in a public identifier");
  }

  // At "SYSTEM" or "PUBLIC". A notation may name a public identifier alone.
  void ReadExternalID(bool publicAloneAllowed) {
    if (StartsWith("SYSTEM")) {
      FPos += 6;
      RequireS();
      ReadSystemLiteral();
    } else if (StartsWith("PUBLIC")) {
      FPos += 6;
      RequireS();
      ReadPubidLiteral();
      // Only a notation may give a public identifier without a system literal; a DOCTYPE and an
      // external entity need both.
      if (publicAloneAllowed) {
        if (SkipS() && (Cur() == '"' || Cur() == '\'')) ReadSystemLiteral();
      } else {
        RequireS();
        ReadSystemLiteral();
      }
    } else {
      Fail("SYSTEM or PUBLIC expected");
    }
  }

  // At "<!DOCTYPE". Checked for syntax only; nothing in it is used.
  void ReadDoctype() {
    FPos += 9;
    RequireS();
    ReadName();
    // The white space is skipped even when no external identifier follows, so "<!DOCTYPE a >" is
    // accepted.
    const bool space = SkipS();
    if (space && (StartsWith("SYSTEM") || StartsWith("PUBLIC"))) {
      ReadExternalID(false);
      SkipS();
    }
    if (Cur() == '[') {
      ++FPos;
      ReadInternalSubset();
      Expect("]");
      SkipS();
    }
    Expect(">");
  }

  void ReadInternalSubset() {
    for (;;) {
      SkipS();
      if (AtEnd()) Fail("unterminated DOCTYPE");
      // The closing ']' is left for ReadDoctype's Expect.
      if (Cur() == ']') return;
      if (StartsWith("<!--")) {
        ReadComment();
      } else if (StartsWith("<?")) {
        ReadPI();
      } else if (StartsWith("<!ELEMENT")) {
        ReadElementDecl();
      } else if (StartsWith("<!ATTLIST")) {
        ReadAttlistDecl();
      } else if (StartsWith("<!ENTITY")) {
        ReadEntityDecl();
      } else if (StartsWith("<!NOTATION")) {
        ReadNotationDecl();
      } else if (Cur() == '%') {
        // Parameter-entity references between declarations are refused outright rather than
        // skipped over unexpanded.
        Fail("parameter-entity reference in the DOCTYPE, which is not expanded");
      } else {
        Fail("markup declaration expected in the DOCTYPE");
      }
    }
  }

  void ReadQuantifier() {
    if (Cur() == '?' || Cur() == '*' || Cur() == '+') ++FPos;
  }

  // At "<!ELEMENT".
  void ReadElementDecl() {
    FPos += 9;
    RequireS();
    ReadName();
    RequireS();
    // The keyword is matched case-sensitively and without checking for a name boundary.
    if (StartsWith("EMPTY")) {
      FPos += 5;
    } else if (StartsWith("ANY")) {
      FPos += 3;
    } else if (Cur() == '(') {
      ReadContentModel();
    } else {
      Fail("EMPTY, ANY or a content model expected");
    }
    SkipS();
    Expect(">");
  }

  // At "(" of a content model: mixed content or nested choices and sequences.
  void ReadContentModel() {
    ++FPos;
    SkipS();
    // Mixed content: "(#PCDATA)" may end with an optional '*', while "(#PCDATA|a|b)" must be
    // followed by '*'.
    if (StartsWith("#PCDATA")) {
      FPos += 7;
      bool names = false;
      for (;;) {
        SkipS();
        if (Cur() != '|') break;
        ++FPos;
        SkipS();
        ReadName();
        names = true;
      }
      Expect(")");
      if (names) {
        Expect("*");
      } else if (Cur() == '*') {
        ++FPos;
      }
      return;
    }
    // One separator per group: "|" makes a choice, "," a sequence.
    std::vector<char> separators{'\0'};
    bool expectParticle = true;
    while (!separators.empty()) {
      SkipS();
      if (expectParticle) {
        if (Cur() == '(') {
          ++FPos;
          separators.push_back('\0');
          continue;
        }
        ReadName();
        ReadQuantifier();
        expectParticle = false;
        continue;
      }
      const char c = Cur();
      if (c == '|' || c == ',') {
        if (separators.back() == '\0') {
          separators.back() = c;
        } else if (separators.back() != c) {
          Fail("\"|\" and \",\" mixed in one group");
        }
        ++FPos;
        expectParticle = true;
      } else if (c == ')') {
        ++FPos;
        ReadQuantifier();
        // Popping the outermost group empties the stack and ends the loop with the cursor after
        // the group's quantifier.
        separators.pop_back();
      } else {
        Fail("\"|\", \",\" or \")\" expected in a content model");
      }
    }
  }

  // At "<!ATTLIST".
  void ReadAttlistDecl() {
    FPos += 9;
    RequireS();
    ReadName();
    for (;;) {
      // Each attribute definition must be preceded by white space; '>' may follow the last one
      // with or without it.
      const bool space = SkipS();
      if (Cur() == '>') {
        ++FPos;
        return;
      }
      if (!space) Fail("white space expected");
      ReadName();
      RequireS();
      ReadAttType();
      RequireS();
      if (StartsWith("#REQUIRED")) {
        FPos += 9;
      } else if (StartsWith("#IMPLIED")) {
        FPos += 8;
      } else {
        // Anything other than #REQUIRED or #IMPLIED must be a quoted default, optionally after
        // #FIXED and white space.
        if (StartsWith("#FIXED")) {
          FPos += 6;
          RequireS();
        }
        ReadAttValue();
      }
    }
  }

  void ReadAttType() {
    if (Cur() == '(') {
      ++FPos;
      SkipS();
      ReadNmtoken();
      // An enumeration accepts tokens separated by '|', with white space allowed around each bar.
      for (SkipS(); Cur() == '|'; SkipS()) {
        ++FPos;
        SkipS();
        ReadNmtoken();
      }
      Expect(")");
      return;
    }
    if (StartsWith("NOTATION")) {
      FPos += 8;
      RequireS();
      Expect("(");
      SkipS();
      ReadName();
      for (SkipS(); Cur() == '|'; SkipS()) {
        ++FPos;
        SkipS();
        ReadName();
      }
      Expect(")");
      return;
    }
    // Longest keyword first, so IDREFS is not read as ID.
    for (std::string_view kw : {"CDATA", "IDREFS", "IDREF", "ID", "ENTITY", "ENTITIES", "NMTOKENS",
                                "NMTOKEN"}) {
      if (StartsWith(kw)) {
        FPos += kw.size();
        return;
      }
    }
    Fail("attribute type expected");
  }

  // At "<!ENTITY".
  void ReadEntityDecl() {
    FPos += 8;
    RequireS();
    bool parameter = false;
    // The '%' of a parameter entity must be followed by white space before the name.
    if (Cur() == '%') {
      ++FPos;
      RequireS();
      parameter = true;
    }
    ReadName();
    RequireS();
    if (Cur() == '"' || Cur() == '\'') {
      ReadEntityValue();
    } else {
      ReadExternalID(false);
      // NDATA is read only for general entities. For a parameter entity the white space is still
      // skipped, so a following "NDATA" meets Expect(">") and fails.
      if (!parameter && SkipS() && StartsWith("NDATA")) {
        FPos += 5;
        RequireS();
        ReadName();
      }
    }
    SkipS();
    Expect(">");
  }

  void ReadEntityValue() {
    const char q = ReadOpeningQuote();
    for (;;) {
      if (AtEnd()) Fail("unterminated entity value");
      const char c = Cur();
      if (c == q) {
        ++FPos;
        return;
      }
      // Inside a declaration of the internal subset a parameter-entity
      // reference is not allowed at all.
      if (c == '%') Fail("\"%\" in an entity value of the internal subset");
      if (c == '&') {
        ReadReference(TRefPlace::EntityValue);
      } else {
        ++FPos;
      }
    }
  }

  // At "<!NOTATION".
  void ReadNotationDecl() {
    FPos += 10;
    RequireS();
    ReadName();
    RequireS();
    ReadExternalID(true);
    SkipS();
    Expect(">");
  }

  // At "<" of a start tag. Returns the element's name and whether the tag
  // was an empty-element tag.
  std::string_view ReadStartTag(bool& empty) {
    ++FPos;
    const std::string_view name = ReadName();
    // The list is cleared for each tag; it holds only the names seen so far in this tag.
    FAttNames.clear();
    for (;;) {
      const bool space = SkipS();
      if (Cur() == '>') {
        ++FPos;
        empty = false;
        break;
      }
      if (StartsWith("/>")) {
        FPos += 2;
        empty = true;
        break;
      }
      if (AtEnd()) Fail("unterminated start tag");
      // The check for white space comes after '>' and "/>", so `<a b="1"c="2">` fails here while
      // `<a b="1">` does not.
      if (!space) Fail("white space expected before an attribute");
      FAttNames.push_back(ReadName());
      ReadEq();
      ReadAttValue();
    }
    // Sorting brings equal names next to each other. For a="1" b="2" a="3" the sorted list is a,
    // a, b, and the error names "a". Names are compared byte for byte.
    std::sort(FAttNames.begin(), FAttNames.end());
    const auto dup = std::adjacent_find(FAttNames.begin(), FAttNames.end());
    if (dup != FAttNames.end()) Fail("attribute \"" + std::string(*dup) + "\" given twice");
    return name;
  }

  // At "<" of the root element; reads it with everything inside.
  void ReadElement() {
    // The stack of open names replaces recursion, so nesting depth is limited by the heap rather
    // than the call stack.
    std::vector<std::string_view> open;
    bool empty = false;
    const std::string_view root = ReadStartTag(empty);
    // A root that is an empty-element tag never enters the loop, and Run then reads only trailing
    // Misc.
    if (!empty) open.push_back(root);
    while (!open.empty()) {
      // Character data up to the next markup.
      while (!AtEnd() && Cur() != '<' && Cur() != '&') {
        // Text may contain ']' but not the sequence "]]>", which is reserved for closing CDATA.
        if (Cur() == ']' && StartsWith("]]>")) Fail("\"]]>\" in text");
        ++FPos;
      }
      // Reaching the end with elements still open names the innermost one.
      if (AtEnd()) Fail("element \"" + std::string(open.back()) + "\" is not closed");
      if (Cur() == '&') {
        ReadReference(TRefPlace::Content);
      } else if (StartsWith("</")) {
        const std::size_t tagStart = FPos;
        FPos += 2;
        const std::string_view name = ReadName();
        SkipS();
        Expect(">");
        if (name != open.back()) {
          // The cursor is moved back so that the reported offset is the '<' of the wrong end tag
          // rather than its end.
          FPos = tagStart;  // report where the wrong end tag starts
          Fail("end tag \"" + std::string(name) + "\" closes \"" + std::string(open.back()) + "\"");
        }
        open.pop_back();
      } else if (StartsWith("<!--")) {
        ReadComment();
      } else if (StartsWith("<![CDATA[")) {
        ReadCDATA();
      } else if (StartsWith("<?")) {
        ReadPI();
      } else {
        // Any other '<' begins a nested start tag, and ReadName inside it refuses something like
        // "< a" or "<1a".
        const std::string_view name = ReadStartTag(empty);
        if (!empty) open.push_back(name);
      }
    }
  }

  std::string_view FText;
  std::size_t FPos = 0;
  // Name views into FText for the current start tag; they are cleared and refilled for each tag.
  std::vector<std::string_view> FAttNames;
};

}  // namespace

void CheckWellFormedXML(std::string_view text) {
  // The character pass runs first, so the grammar pass can decode without ever meeting invalid
  // UTF-8.
  const std::size_t bad = FindBadChar(text);
  if (bad != std::string_view::npos)
    throw EXMLError("XML not well-formed at byte " + std::to_string(bad) +
                    ": invalid UTF-8 or a character XML does not allow");
  TWellFormedChecker(text).Run();
}

bool IsXMLName(std::string_view name) {
  std::size_t pos = 0;
  while (pos < name.size()) {
    const TUtf8Char c = DecodeUtf8(name, pos);
    // The first character must be a start character and each later one a name character: "a1"
    // passes, "1a" and invalid UTF-8 fail.
    if (c.Length == 0 || !(pos == 0 ? IsNameStartChar(c.Code) : IsNameChar(c.Code))) return false;
    pos += c.Length;
  }
  // An empty name is refused even though the loop found nothing wrong.
  return !name.empty();
}

bool IsXMLChar(char32_t c) {
  // Surrogates, U+FFFE, U+FFFF and every control character except tab, LF and CR are refused.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Checks characters only, with no grammar: "<" alone passes here.
bool IsXMLText(std::string_view text) { return FindBadChar(text) == std::string_view::npos; }

}  // namespace lumaren
