#include "protocol/uAnnouncementCopies.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

#include "services/uLogs.h"

namespace lumaren {

namespace {

// "a.b.c.d" with four decimal parts of 0..255, nothing else.
std::optional<std::uint32_t> ParseDotted(const std::string& text) {
  std::uint32_t value = 0;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    std::uint32_t part = 0;
    // At most three digits per part, so "0001" fails because its fourth digit is not a dot; "010"
    // is read as 10.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
      part = part * 10 + static_cast<std::uint32_t>(text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || part > 255) return std::nullopt;
    value = (value << 8) | part;
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != text.size()) return std::nullopt;
  return value;
}

std::string ToDotted(std::uint32_t value) {
  return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 0xFF) + "." +
         std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
}

}  // namespace

std::string DirectedBroadcastAddress(const std::string& ip, const std::string& mask) {
  const auto address = ParseDotted(ip);
  const auto bits = ParseDotted(mask);
  if (!address || !bits) return {};
  const std::uint32_t host = ~*bits;
  // Contiguous: the host part is a run of ones from the lowest bit.
  if ((host & (host + 1)) != 0) return {};
  // /31 and /32 have no broadcast address; 0.0.0.0/0 is no network.
  if (host < 3 || host == 0xFFFFFFFFu) return {};
  return ToDotted(*address | host);
}

std::vector<TCopyTarget> CopyTargets(const std::vector<platform::TAdapterInfo>& adapters) {
  std::vector<TCopyTarget> targets;
  for (const auto& adapter : adapters) {
    if (!adapter.IsUp || adapter.IsLoopback || !adapter.BroadcastSupport) continue;
    const std::string address = DirectedBroadcastAddress(adapter.IPv4, adapter.IPv4Mask);
    if (address.empty()) continue;
    const bool known = std::any_of(targets.begin(), targets.end(),
                                   [&](const TCopyTarget& target) { return target.Address == address; });
    // When two adapters share an address, the first one's name is kept.
    if (!known) targets.push_back({adapter.Name, address});
  }
  return targets;
}

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TAnnouncementCopies::TAnnouncementCopies(platform::TAdapterSource source, TMonotonicMs now)
    : FSource(std::move(source)), FNow(now ? std::move(now) : TMonotonicMs(SteadyMs)) {}

const std::vector<TCopyTarget>& TAnnouncementCopies::Targets() {
  const std::int64_t now = FNow();
  // The first call always reads; after that, targets are reused until the interval has passed.
  if (FRead && now - FReadAt < CON_AdapterRefreshInterval) return FTargets;
  FRead = true;
  // Stamped before reading, so a failed read is retried only after the next interval, and the last
  // good targets are kept meanwhile.
  FReadAt = now;
  if (!FSource) return FTargets;
  try {
    FTargets = CopyTargets(FSource());
  } catch (const std::exception& e) {
    // Listing failures are logged under the empty adapter name, apart from per-target send
    // failures.
    LogOnce("", e.what(), std::string("Announcement copies: cannot list the adapters: ") + e.what());
  } catch (...) {
    LogOnce("", "unknown", "Announcement copies: cannot list the adapters");
  }
  return FTargets;
}

int TAnnouncementCopies::Send(platform::TUDPServer& server, const std::string& text, std::int32_t port) {
  int sent = 0;
  // A failing target is logged and skipped; the rest are still sent to, and only the successes are
  // counted.
  for (const TCopyTarget& target : Targets()) {
    try {
      server.Send(text, target.Address, port);
      ++sent;
    } catch (const std::exception& e) {
      LogOnce(target.Adapter, e.what(),
              "Announcement copy to " + target.Adapter + " (" + target.Address + "): " + e.what());
    } catch (...) {
      LogOnce(target.Adapter, "unknown", "Announcement copy to " + target.Adapter + " (" + target.Address + ")");
    }
  }
  return sent;
}

void TAnnouncementCopies::LogOnce(const std::string& adapter, const std::string& cause, const std::string& text) {
  // The heartbeat would repeat a lasting failure every second.
  if (FLogged.emplace(adapter, cause).second) LogNewError(text);
}

}  // namespace lumaren
