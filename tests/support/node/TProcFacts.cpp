/*
 * Reads facts about a running process from its /proc entries, opening the files afresh on each
 * call. Field pulls the number after a line prefix in status and io, and SocketInodes collects the
 * inodes of socket descriptors so UdpSockets can keep just this process's rows of the
 * namespace-wide UDP table. A process that is gone gives nothing, or an empty list of sockets.
 */
#include "support/node/TProcFacts.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

namespace lumaren::test {

namespace {

namespace fs = std::filesystem;

fs::path ProcPath(pid_t pid, const char* name) { return fs::path("/proc") / std::to_string(pid) / name; }

// The number after "key" on the line that starts with it.
std::optional<std::uint64_t> Field(const fs::path& file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Only lines that start with key count: "VmRSS:   1234 kB" gives 1234, with the stream
    // skipping the spaces and stopping at the unit.
    if (line.rfind(key, 0) != 0) continue;
    std::istringstream value(line.substr(key.size()));
    std::uint64_t number = 0;
    if (value >> number) return number;
  }
  return std::nullopt;
}

// Inodes of the sockets among the process's descriptors ("socket:[123]").
std::set<std::uint64_t> SocketInodes(pid_t pid) {
  std::set<std::uint64_t> inodes;
  std::error_code ec;
  for (fs::directory_iterator it(ProcPath(pid, "fd"), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(it->path(), linkError).string();
    if (linkError || target.rfind("socket:[", 0) != 0) continue;
    // The number starts after the eight characters of "socket:[", and stoull stops at the closing
    // bracket.
    inodes.insert(std::stoull(target.substr(8)));
  }
  return inodes;
}

}  // namespace

std::optional<int> OpenFileCount(pid_t pid) {
  std::error_code ec;
  int count = 0;
  fs::directory_iterator it(ProcPath(pid, "fd"), ec);
  if (ec) return std::nullopt;
  // An error partway through stops the count and returns what was counted so far.
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) ++count;
  return count;
}

std::optional<long> ResidentKiB(pid_t pid) {
  const auto kib = Field(ProcPath(pid, "status"), "VmRSS:");
  if (!kib) return std::nullopt;
  return static_cast<long>(*kib);
}

std::optional<std::uint64_t> WrittenBytes(pid_t pid) { return Field(ProcPath(pid, "io"), "wchar:"); }

std::vector<TUdpSocketFacts> UdpSockets(pid_t pid) {
  const std::set<std::uint64_t> inodes = SocketInodes(pid);
  std::vector<TUdpSocketFacts> sockets;
  std::ifstream table(ProcPath(pid, "net/udp"));
  std::string line;
  std::getline(table, line);  // the heading
  //   sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ref pointer drops
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, ref, pointer;
    std::uint64_t inode = 0, drops = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode >>
          ref >> pointer >> drops))
      continue;
    // The table lists every socket of the process's network namespace, so only rows whose inode is
    // among its descriptors are kept.
    if (inodes.count(inode) == 0) continue;
    TUdpSocketFacts facts;
    // Ports and queue sizes are hexadecimal after a colon: a local address ending ":0035" gives
    // port 53, and the receive part of the queue field follows its colon.
    facts.LocalPort = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    facts.Queued = std::stoull(queues.substr(queues.find(':') + 1), nullptr, 16);
    facts.Drops = drops;
    sockets.push_back(facts);
  }
  return sockets;
}

}  // namespace lumaren::test
