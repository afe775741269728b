#include <gtest/gtest.h>

#include "desktop/WebAddress.h"

TEST(WebAddress, OnlyAbsoluteWebAddressesWithAHostAreOpened) {
  const std::pair<const char*, bool> cases[] = {
      {"https://tarrowin.test/download", true},
      {"http://tarrowin.test", true},
      {"HTTPS://TARROWIN.TEST/a?b=c#d", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@tarrowin.test", false},
      {"smb://server/share", false},
      {"//tarrowin.test/path", false},
      {"download/page", false},
      {"https://", false},
      {"https:///path", false},
      {"", false},
      {"https://tarrowin.test/a b", false},
  };
  for (const auto& [address, openable] : cases) EXPECT_EQ(IsOpenableWebAddress(address), openable) << address;
}

TEST(WebAddress, CustomerParameterIsOneEncodedQueryItem) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"https://t.test/doc", "XU-0042", "https://t.test/doc?customer=XU-0042"},
      {"https://t.test/doc?lang=en", "XU-0042", "https://t.test/doc?lang=en&customer=XU-0042"},
      {"https://t.test/doc#top", "XU-0042", "https://t.test/doc?customer=XU-0042#top"},
      {"https://t.test/doc", "a&b=c #+", "https://t.test/doc?customer=a%26b%3Dc%20%23%2B"},
      {"https://t.test/doc", "", "https://t.test/doc"},
  };
  for (const auto& [address, id, expected] : cases) {
    EXPECT_EQ(WithCustomerParameter(address, id), expected) << address << " + " << id;
  }
}
