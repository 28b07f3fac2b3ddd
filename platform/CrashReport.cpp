// The pieces of a bug report every system shares: its text, the report
// file and its size limit, the tail of the log, the mail to support, and
// the names of types (the C++ ABI's demangler, which both compilers' runtimes
// have).

#include "platform/CrashReport.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/Files.h"

namespace lumaren::platform {

namespace {

namespace fs = std::filesystem;

// Limits that keep one report small: a few kilobytes of exception text, a
// screenful of log.
constexpr std::size_t CON_MaxFieldBytes = 4096;
constexpr std::size_t CON_MaxLogBytes = 16384;

// Cuts text to at most maxBytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string Field(const char* name, const std::string& value) {
  std::string line = name;
  line.resize(16, ' ');
  line += ": ";
  // A value must stay on its line; newlines in it continue indented.
  const std::string cut = CutUtf8(value, CON_MaxFieldBytes);
  for (char c : cut) {
    line += c;
    if (c == '\n') line += std::string(18, ' ');
  }
  return line + "\n";
}

std::string Indented(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // A log line can never be taken for the start of a report.
    out += "  " + line + "\n";
  }
  return out;
}

// Offsets of every line that is exactly the separator.
std::vector<std::size_t> ReportStarts(const std::string& content) {
  std::vector<std::size_t> starts;
  const std::string separator = CON_BugReportSeparator;
  std::size_t lineStart = 0;
  while (lineStart < content.size()) {
    std::size_t lineEnd = content.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = content.size();
    if (content.compare(lineStart, lineEnd - lineStart, separator) == 0) starts.push_back(lineStart);
    lineStart = lineEnd + 1;
  }
  return starts;
}

}  // namespace

std::string FormatCrashReport(const TCrashReport& report) {
  std::string text = std::string(CON_BugReportSeparator) + "\n";
  text += Field("date/time", report.Time);
  text += Field("program", report.ProgramName + " " + report.ProgramVersion);
  text += Field("executable", report.ExecutablePath);
  text += Field("process id", std::to_string(report.ProcessId));
  text += Field("exception", report.ExceptionType);
  text += Field("message", report.ExceptionText);
  text += Field("where", report.Where);
  text += "stack trace:\n";
  for (const std::string& frame : report.StackTrace) text += "  " + CutUtf8(frame, 512) + "\n";
  text += "last log lines:\n";
  std::string log = report.LastLogLines;
  if (log.size() > CON_MaxLogBytes) {
    log = log.substr(log.size() - CON_MaxLogBytes);
    // Start at a whole line.
    if (const std::size_t nl = log.find('\n'); nl != std::string::npos) log.erase(0, nl + 1);
  }
  text += Indented(log);
  return text + "\n";
}

std::string TrimBugReports(const std::string& content, std::size_t maxBytes) {
  if (content.size() <= maxBytes) return content;
  for (std::size_t start : ReportStarts(content)) {
    if (content.size() - start <= maxBytes) return content.substr(start);
  }
  // The newest report alone is too large (or there is none): keep the
  // beginning of the last one, where the exception is.
  const std::vector<std::size_t> starts = ReportStarts(content);
  const std::size_t last = starts.empty() ? content.size() - maxBytes : starts.back();
  return CutUtf8(content.substr(last), maxBytes);
}

void AppendBugReport(const std::string& fileName, const std::string& report, std::size_t maxBytes) {
  const fs::path path = Utf8Path(fileName);
  std::error_code sizeError;
  const std::uintmax_t before = fs::file_size(path, sizeError);
  if (report.empty() && (sizeError || before <= maxBytes)) return;  // nothing to add, nothing to trim
  if (path.has_parent_path()) CreateFolders(path.parent_path());
  // Through the file layer: never through a link, never into a FIFO or a
  // device, the user's alone.
  std::error_code ec;
  TFile file = OpenFile(path, TOpenMode::Append, ec);
  if (ec) throw std::system_error(ec, "cannot open " + fileName);
  const std::uintmax_t existing = fs::file_size(path, ec);
  if (!ec && existing + report.size() <= maxBytes) {
    if (const TWriteResult result = WriteAll(file, report); result.Error)
      throw std::system_error(result.Error, "cannot write " + fileName);
    return;
  }
  file.Close();
  // Larger than the limit allows: at most the limit and one report are read.
  std::string content = ReadWholeFile(path, static_cast<std::uint64_t>(maxBytes) + report.size() + (1u << 20));
  // A report cut short by a crash does not end in a newline; the next one
  // must still start on its own line.
  if (!content.empty() && content.back() != '\n') content += '\n';
  // Written aside and renamed, so a crash while writing never loses the file.
  ReplaceFileAtomically(path, TrimBugReports(content + report, maxBytes));
}

std::string DemangleTypeName(const char* mangled) {
  if (!mangled) return "unknown";
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   &std::free);
  return (status == 0 && name) ? std::string(name.get()) : std::string(mangled);
}

std::string CurrentExceptionTypeName() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type ? DemangleTypeName(type->name()) : std::string("no exception");
}

std::string ReadFileTail(const std::string& fileName, std::size_t maxLines, std::size_t maxBytes) {
  std::ifstream in(Utf8Path(fileName), std::ios::binary);
  if (!in || maxLines == 0) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  const std::streamoff start = std::max<std::streamoff>(0, size - static_cast<std::streamoff>(maxBytes));
  in.seekg(start);
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  tail.resize(static_cast<std::size_t>(in.gcount()));
  if (start > 0) {  // the first line is cut: drop it
    const std::size_t nl = tail.find('\n');
    tail.erase(0, nl == std::string::npos ? tail.size() : nl + 1);
  }
  // Count lines back from the end; a final newline closes the last line.
  std::size_t pos = tail.size();
  if (pos > 0 && tail[pos - 1] == '\n') --pos;
  for (std::size_t lines = 0; pos > 0; --pos) {
    if (tail[pos - 1] == '\n' && ++lines == maxLines) break;
  }
  return tail.substr(pos);
}

namespace {

std::string PercentEncode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string MailtoUrl(const std::string& address, const std::string& subject, const std::string& body,
                      std::size_t maxLength, const std::string& cutNote) {
  // The address is our own, plain ASCII; "@" stays readable.
  const std::string head = "mailto:" + address + "?subject=" + PercentEncode(subject) + "&body=";
  const std::string whole = head + PercentEncode(body);
  if (whole.size() <= maxLength) return whole;
  const std::string note = PercentEncode(cutNote);
  if (head.size() + note.size() > maxLength) return head.substr(0, std::min(head.size(), maxLength));
  const std::size_t room = maxLength - head.size() - note.size();
  // Take characters (whole UTF-8 sequences) while their encoding fits.
  std::string encoded;
  std::size_t i = 0;
  while (i < body.size()) {
    std::size_t next = i + 1;
    while (next < body.size() && (static_cast<unsigned char>(body[next]) & 0xC0) == 0x80) ++next;
    const std::string piece = PercentEncode(body.substr(i, next - i));
    if (encoded.size() + piece.size() > room) break;
    encoded += piece;
    i = next;
  }
  return head + encoded + note;
}

}  // namespace lumaren::platform
