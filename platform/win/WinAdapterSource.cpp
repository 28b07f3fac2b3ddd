/*
 * Lists IPv4 adapters through the IP Helper into a malloc'd buffer, retrying while the list
 * outgrows it, then walks the linked entries into TAdapterInfo records. ReadFirstIPv4 and Dotted
 * fill the address and mask text; SystemMessage turns a failing status into the text of the thrown
 * error.
 */
#include "platform/win/WinAdapterSource.h"

#include <memory>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include "platform/win/WideText.h"

namespace lumaren::platform {

namespace {

// A first guess that fits most machines, and how often a list that grew
// between two calls is asked for again.
constexpr ULONG CON_WorkingBufferSize = 15000;
constexpr int CON_MaxTries = 3;

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // With the allocate flag the system owns the text buffer, which must be freed with LocalFree.
  std::string message = length ? Narrow(text, length) : "System error " + std::to_string(code);
  if (text) ::LocalFree(text);
  // System messages end in a line break; trimming it keeps the error text on one line.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

std::string Dotted(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  // A failed conversion gives an empty string instead of a partial one.
  return ::inet_ntop(AF_INET, const_cast<in_addr*>(&address), text, sizeof text) ? text : "";
}

// The first unicast IPv4 address and its on-link mask.
void ReadFirstIPv4(const IP_ADAPTER_ADDRESSES& adapter, TAdapterInfo& info) {
  for (const IP_ADAPTER_UNICAST_ADDRESS* address = adapter.FirstUnicastAddress; address; address = address->Next) {
    const sockaddr* socket = address->Address.lpSockaddr;
    if (!socket || socket->sa_family != AF_INET) continue;
    info.IPv4 = Dotted(reinterpret_cast<const sockaddr_in*>(socket)->sin_addr);
    // The prefix length is there from Vista on; built by hand, as
    // ConvertLengthToIpv4Mask would, to keep the imports small.
    const unsigned length = address->OnLinkPrefixLength;
    if (length <= 32) {
      in_addr mask{};
      mask.s_addr = ::htonl(length == 0 ? 0u : 0xFFFFFFFFu << (32 - length));
      info.IPv4Mask = Dotted(mask);
    }
    return;
  }
}

struct TFree {
  // The buffer comes from malloc, so the owner frees it with free rather than delete.
  void operator()(void* block) const { std::free(block); }
};

}  // namespace

std::vector<TAdapterInfo> GetWindowsAdapters() {
  constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = CON_WorkingBufferSize;
  std::unique_ptr<IP_ADAPTER_ADDRESSES, TFree> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // On overflow the call writes the needed size into size, so the next try allocates that much;
  // after three overflows the loop stops and the overflow status is thrown.
  for (int attempt = 0; attempt < CON_MaxTries && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.reset(static_cast<IP_ADAPTER_ADDRESSES*>(std::malloc(size)));
    if (!buffer) throw EAdapterSourceError("Memory allocation failed for IP_ADAPTER_ADDRESSES struct");
    result = ::GetAdaptersAddresses(AF_INET, flags, nullptr, buffer.get(), &size);
  }
  // No adapters is a normal empty result, not an error.
  if (result == ERROR_NO_DATA) return {};
  if (result != NO_ERROR) throw EAdapterSourceError(SystemMessage(result));

  std::vector<TAdapterInfo> adapters;
  for (const IP_ADAPTER_ADDRESSES* adapter = buffer.get(); adapter; adapter = adapter->Next) {
    TAdapterInfo info;
    info.Name = adapter->AdapterName ? adapter->AdapterName : "";
    info.Description = adapter->Description ? Narrow(adapter->Description) : "";
    ReadFirstIPv4(*adapter, info);
    // The physical address is capped at 8 bytes, the size of the array it is stored in.
    const ULONG length = adapter->PhysicalAddressLength > 8 ? 8 : adapter->PhysicalAddressLength;
    info.HardwareAddress.assign(adapter->PhysicalAddress, adapter->PhysicalAddress + length);
    info.IsLoopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
    info.IsUp = adapter->OperStatus == IfOperStatusUp;
    // Point-to-point links and tunnels have no broadcast address.
    info.BroadcastSupport = !info.IsLoopback && adapter->IfType != IF_TYPE_PPP && adapter->IfType != IF_TYPE_TUNNEL;
    adapters.push_back(std::move(info));
  }
  return adapters;
}

}  // namespace lumaren::platform
