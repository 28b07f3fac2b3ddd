/*
 * Starts the file-helper and log modules around a test with the log folder under FFolder, and
 * reads back entry texts of a given title from the session log file.
 */
#include "support/TLogCapture.h"

#include <fstream>
#include <sstream>

#include "platform/Files.h"
#include "services/uFileHelpers.h"
#include "services/uLogs.h"

namespace lumaren::test {

TLogCapture::TLogCapture() {
  FileHelpersModuleStart({"Test Maker", "Test Product", "1.0.0.0", "1.0.0.0"});
  LogsModuleStart(platform::Utf8String(FFolder / "logs"), platform::TMachineFacts{}, platform::TDateTimeSeparators{});
}

TLogCapture::~TLogCapture() {
  // Ends the modules in the reverse order of starting them.
  LogsModuleEnd();
  FileHelpersModuleEnd();
}

// An entry line reads "stamp | severity | title | text".
std::vector<std::string> LoggedTexts(const std::string& title) {
  std::ifstream in(platform::Utf8Path(SessionLogFileName()), std::ios::binary);
  std::vector<std::string> texts;
  std::string line;
  const std::string separator = " | ";
  while (std::getline(in, line)) {
    const auto severityEnd = line.find(separator, line.find(separator) + 1);
    const auto titleEnd = line.find(separator, severityEnd + 1);
    // Lines with fewer than three separators are skipped.
    if (severityEnd == std::string::npos || titleEnd == std::string::npos) continue;
    const auto titleStart = severityEnd + separator.size();
    // The title must match exactly, so "Error" does not match "Errors"; the text kept is
    // everything after the third separator, later separators included.
    if (line.compare(titleStart, titleEnd - titleStart, title) == 0) {
      texts.push_back(line.substr(titleEnd + separator.size()));
    }
  }
  return texts;
}

std::string AsLogged(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Doubles each backslash, so a\b becomes a\\b, for comparing with what LoggedTexts returns.
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::vector<std::string> TLogCapture::Errors() const { return LoggedTexts("Error"); }

std::vector<std::string> TLogCapture::Sessions() const { return LoggedTexts("Session"); }

}  // namespace lumaren::test
