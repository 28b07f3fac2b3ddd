// The IP Helper's view of the test namespace: loopback and the veth pair
// lan0 (10.77.0.2, 02:00:0a:4d:00:02) and lan1 (10.77.0.1), see
// scripts/netns.sh.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win/WinAdapterSource.h"

namespace lumaren {
namespace {

// Returns the first adapter with that IPv4 address, or nullptr if none has it; the pointer points
// into adapters and is only usable while that vector lives.
const platform::TAdapterInfo* WithAddress(const std::vector<platform::TAdapterInfo>& adapters,
                                          const std::string& ipv4) {
  const auto it = std::find_if(adapters.begin(), adapters.end(),
                               [&](const platform::TAdapterInfo& a) { return a.IPv4 == ipv4; });
  return it == adapters.end() ? nullptr : &*it;
}

TEST(WinAdapterSource, ListsTheNamespacesAdaptersWithTheirFacts) {
  // This queries the live system, so the namespace's adapters must already exist.
  const std::vector<platform::TAdapterInfo> adapters = platform::GetWindowsAdapters();
  const platform::TAdapterInfo* lan0 = WithAddress(adapters, "10.77.0.2");
  ASSERT_NE(lan0, nullptr);
  EXPECT_EQ(lan0->HardwareAddress, (std::vector<std::uint8_t>{0x02, 0x00, 0x0a, 0x4d, 0x00, 0x02}));
  EXPECT_TRUE(lan0->IsUp);
  EXPECT_FALSE(lan0->IsLoopback);
  EXPECT_TRUE(lan0->BroadcastSupport);
  EXPECT_EQ(lan0->IPv4Mask, "255.255.255.0");
  EXPECT_FALSE(lan0->Name.empty());
  EXPECT_FALSE(lan0->Description.empty());
  // lan1 is only checked to be listed.
  ASSERT_NE(WithAddress(adapters, "10.77.0.1"), nullptr);

  const platform::TAdapterInfo* loopback = WithAddress(adapters, "127.0.0.1");
  ASSERT_NE(loopback, nullptr);
  EXPECT_TRUE(loopback->IsLoopback);
  // Loopback is listed as a loopback adapter and reports no broadcast support.
  EXPECT_FALSE(loopback->BroadcastSupport);

  // The size bound is checked for every listed adapter, not only for those in the namespace.
  for (const platform::TAdapterInfo& adapter : adapters) {
    SCOPED_TRACE(adapter.Name);
    EXPECT_LE(adapter.HardwareAddress.size(), 8u);
  }
}

}  // namespace
}  // namespace lumaren
