#include "devctrl.h"

#include <gtest/gtest.h>

#include <string>

#include "resolv_conf.h"
#include "temp_root.h"

TEST(ResolvConf, FirstAndSecondNameserverFromTheDeviceRoot) {
  TempRoot root;
  root.Write("/etc/resolv.conf",
             "# written by the DHCP client\n"
             "search lan\n"
             ";nameserver 9.9.9.9\n"
             "nameserver\t192.168.1.1\r\n"
             "  nameserver 8.8.8.8   # backup\n"
             "nameserver 1.1.1.1\n");
  char dns1[DEVCTRL_DNS_SIZE], dns2[DEVCTRL_DNS_SIZE];
  EXPECT_EQ(devctrl_dns1_get(dns1, "br0"), 0);
  EXPECT_EQ(devctrl_dns2_get(dns2, "br0"), 0);
  EXPECT_STREQ(dns1, "192.168.1.1");
  EXPECT_STREQ(dns2, "8.8.8.8");
}

TEST(ResolvConf, MissingEntriesAndFile) {
  TempRoot root;
  char dns[DEVCTRL_DNS_SIZE] = "stale";
  EXPECT_EQ(devctrl_dns1_get(dns, "br0"), -1);  // no file
  EXPECT_STREQ(dns, "");
  root.Write("/etc/resolv.conf", "nameserver 10.0.0.53");  // no final newline
  EXPECT_EQ(devctrl_dns1_get(dns, "br0"), 0);
  EXPECT_STREQ(dns, "10.0.0.53");
  snprintf(dns, sizeof dns, "stale");
  EXPECT_EQ(devctrl_dns2_get(dns, "br0"), -1);
  EXPECT_STREQ(dns, "");
  EXPECT_EQ(devctrl_dns1_get(nullptr, "br0"), -1);
}

TEST(ResolvConf, LinesThatAreNoUsableNameserver) {
  std::string too_long = "nameserver " + std::string(DEVCTRL_DNS_SIZE, '1') + "\n";
  struct Case {
    std::string text;
    const char *first;
  } cases[] = {
      {"nameservers 1.2.3.4\nnameserver 5.6.7.8\n", "5.6.7.8"},
      {"nameserver\nnameserver 5.6.7.8\n", "5.6.7.8"},
      {"nameserver   \t\nnameserver 5.6.7.8\n", "5.6.7.8"},
      {"#nameserver 1.2.3.4\nnameserver 5.6.7.8\n", "5.6.7.8"},
      {too_long + "nameserver 5.6.7.8\n", "5.6.7.8"},
      {"nameserver fe80::1%eth0\n", "fe80::1%eth0"},
  };
  for (const Case &c : cases) {
    char out[DEVCTRL_DNS_SIZE];
    EXPECT_TRUE(FindNameserver(c.text.c_str(), 0, out, sizeof out)) << c.text;
    EXPECT_STREQ(out, c.first);
  }
}
