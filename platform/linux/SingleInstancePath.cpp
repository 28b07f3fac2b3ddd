// Where the single-instance guard of a Linux user listens: a Unix domain
// socket in a folder, named per user, since /tmp is shared by all of them.

#include <unistd.h>

#include "platform/SingleInstance.h"

namespace lumaren::platform {

namespace {

std::string SafeName(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) c = '_';
  }
  return out;
}

}  // namespace

std::string SingleInstanceSocketPath(const std::string& folder, const std::string& companyName,
                                     const std::string& productName) {
  return folder + "/" + SafeName(companyName) + "-" + SafeName(productName) + "-" + std::to_string(getuid()) +
         ".socket";
}

}  // namespace lumaren::platform
