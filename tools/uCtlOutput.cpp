/*
 * Turns node entries and node-supplied text into terminal lines and JSON. Both escapers walk the
 * text with DecodeUtf8: they copy valid multi-byte characters as they are and handle single bytes
 * (ASCII or broken UTF-8) themselves. NodeTable and EventLine escape every name with PrintableText
 * and align columns with Width, which counts characters rather than bytes. NodeJson escapes every
 * string field with JsonString.
 */
#include "tools/uCtlOutput.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <vector>

#include "protocol/uUtf8.h"

namespace lumaren::ctl {

namespace {

std::string Hex2(unsigned char byte) {
  std::array<char, 3> buffer{};
  // Two uppercase hex digits plus the terminating NUL fill the three chars exactly: 0x1B gives
  // "1B".
  std::snprintf(buffer.data(), buffer.size(), "%02X", byte);
  return buffer.data();
}

// Characters on a terminal, for lining up columns.
std::size_t Width(std::string_view text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "café" is 5 bytes but has
  // width 4.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Pad(const std::string& text, std::size_t width) {
  const std::size_t have = Width(text);
  // Text already at or beyond the width comes back unchanged and is never cut.
  return have >= width ? text : text + std::string(width - have, ' ');
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    const std::size_t len = DecodeUtf8(text, pos).Length;
    // Length 0 marks a byte that starts no valid sequence. Each such byte becomes one U+FFFD, and
    // decoding resumes at the next byte.
    if (len == 0) {
      out += "\\ufffd";
      ++pos;
      continue;
    }
    if (len > 1) {
      out.append(text.substr(pos, len));
      pos += len;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00" + Hex2(c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++pos;
  }
  return out + "\"";
}

std::string PrintableText(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    const TUtf8Char decoded = DecodeUtf8(text, pos);
    const std::size_t len = decoded.Length;
    // Two-byte sequences encode U+0080..U+07FF, so a code below 0xA0 is exactly a C1 control, and
    // its lead byte is always C2. For example, U+009B comes out as \xC2\x9B.
    if (len == 2 && decoded.Code < 0xA0) {
      // A C1 control (U+0080..U+009F): CSI among them starts escape sequences.
      out += "\\xC2\\x" + Hex2(static_cast<unsigned char>(text[pos + 1]));
      pos += 2;
      continue;
    }
    if (len == 0) {
      out += "\\x" + Hex2(c);
      ++pos;
      continue;
    }
    if (len > 1) {
      out.append(text.substr(pos, len));
      pos += len;
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default:
        // Other C0 controls and DEL become \xNN, so ESC gives \x1B.
        if (c < 0x20 || c == 0x7F) {
          out += "\\x" + Hex2(c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++pos;
  }
  return out;
}

std::string EventName(TNodeEvent event) {
  switch (event) {
    case TNodeEvent::neNew: return "new";
    case TNodeEvent::neOnline: return "online";
    case TNodeEvent::neOffline: return "offline";
    case TNodeEvent::neUpdate: return "update";
    case TNodeEvent::neInvalid: break;
  }
  // Any value outside the named cases also ends up here.
  return "invalid";
}

std::string Endpoint(const std::string& address, int port) { return address + ":" + std::to_string(port); }

std::string NodeJson(const TRemoteDeviceNode& node, const char* event) {
  std::string out = "{";
  if (event) out += "\"event\":" + JsonString(event) + ",";
  out += "\"name\":" + JsonString(node.NodeName);
  out += ",\"group\":" + std::to_string(node.Group);
  out += ",\"address\":" + JsonString(node.IPAddress);
  out += ",\"port\":" + std::to_string(node.NodePort);
  out += ",\"application\":" + JsonString(node.AppName);
  out += ",\"version\":" + JsonString(node.AppVersion);
  out += ",\"device\":" + JsonString(node.DeviceTypeStr());
  out += std::string(",\"online\":") + (node.Online ? "true" : "false");
  return out + "}";
}

std::string NodeTable(const TRemoteDeviceNodeList& list) {
  std::vector<int> all(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) all[static_cast<std::size_t>(i)] = i;
  return NodeTable(list, all);
}

std::string NodeTable(const TRemoteDeviceNodeList& list, const std::vector<int>& indices) {
  // The header is the first row, so it counts toward each column's width.
  std::vector<std::array<std::string, 6>> rows{{"NAME", "GROUP", "ADDRESS", "APPLICATION", "VERSION", "ONLINE"}};
  for (const int i : indices) {
    const TRemoteDeviceNode& node = list.Items(i);
    rows.push_back({PrintableText(node.NodeName), std::to_string(node.Group), Endpoint(node.IPAddress, node.NodePort),
                    PrintableText(node.AppName), PrintableText(node.AppVersion), node.Online ? "yes" : "no"});
  }
  std::array<std::size_t, 6> widths{};
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Every column but the last is padded and followed by two spaces. The last column is left as
      // it is, so lines carry no trailing blanks.
      line += c + 1 < row.size() ? Pad(row[c], widths[c]) + "  " : row[c];
    }
    out += line + "\n";
  }
  return out;
}

std::string EventLine(const TRemoteDeviceNode& node, TNodeEvent event, TDateTime when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  std::array<char, 16> clock{};
  std::strftime(clock.data(), clock.size(), "%H:%M:%S", &local);
  // Padding to 7, the length of "offline", lines up the node names after every event name.
  return std::string(clock.data()) + " " + Pad(EventName(event), 7) + " " + PrintableText(node.NodeName) +
         " (group " + std::to_string(node.Group) + ") at " + Endpoint(node.IPAddress, node.NodePort) + ", " +
         PrintableText(node.AppName) + " " + PrintableText(node.AppVersion);
}

}  // namespace lumaren::ctl
