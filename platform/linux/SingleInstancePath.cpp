// Where the single-instance guard of a Linux user listens: a Unix domain
// socket in a folder, named per user, since /tmp is shared by all of them.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/SingleInstance.h"

namespace lumaren::platform {

namespace {

// Replaces each byte outside ASCII letters, digits, '.', '_' and '-' with '_', keeping the length,
// so "a b/c" becomes "a_b_c" and a two-byte UTF-8 letter becomes "__".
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
  // With folder "/run/user/1000", names "a b" and "c", and uid 1000, this gives
  // "/run/user/1000/a_b-c-1000.socket".
  return folder + "/" + SafeName(companyName) + "-" + SafeName(productName) + "-" + std::to_string(getuid()) +
         ".socket";
}

bool PrivateSocketFolder(const std::string& folder, std::string& why) {
  if (const std::error_code error = CreateFolders(Utf8Path(folder))) {
    why = "cannot make it: " + error.message();
    return false;
  }
  struct stat st {};
  // lstat, not stat: a symbolic link to a folder fails the folder test instead of being followed.
  if (::lstat(folder.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = "not a folder";
    return false;
  }
  if (st.st_uid != ::getuid()) {
    why = "owned by user " + std::to_string(st.st_uid);
    return false;
  }
  // Only write access for group or others is refused; their read access is allowed.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = "others can write to it";
    return false;
  }
  return true;
}

// who names the peer for messages and is filled whether or not the peer matches.
bool PeerIsThisProgram(std::intptr_t socketDescriptor, std::string& who) {
  ucred peer {};
  socklen_t size = sizeof peer;
  if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    who = "an unknown process";
    return false;
  }
  const std::string exe = "/proc/" + std::to_string(peer.pid) + "/exe";
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink(exe, error);
  // The path is left out when the link cannot be read, e.g. for another user's process.
  who = "process " + std::to_string(peer.pid) + (error ? std::string() : ", " + program.string());
  if (peer.uid != ::getuid()) {
    who += " of user " + std::to_string(peer.uid);
    return false;
  }
  // The same file, wherever it was started from.
  struct stat theirs {}, ours {};
  // Compares device and inode, so the same binary started through another path or link matches,
  // while a copy elsewhere does not.
  return ::stat(exe.c_str(), &theirs) == 0 && ::stat("/proc/self/exe", &ours) == 0 && theirs.st_dev == ours.st_dev &&
         theirs.st_ino == ours.st_ino;
}

}  // namespace lumaren::platform
