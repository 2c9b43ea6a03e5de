// The values of one lease, checked, from a client event.
#ifndef PLATFORM_DHCP_LEASE_VALUES_H
#define PLATFORM_DHCP_LEASE_VALUES_H

#include <string>
#include <vector>

#include "event_record.h"
#include "option_value.h"

struct LeaseOption {
  int code = 0;
  OptionBytes value;
};

// Each text is a dotted IPv4 address or empty (not given or malformed).
struct LeaseValues {
  std::string ip;
  std::string mask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
  std::vector<LeaseOption> options;  // ascending codes, values checked
};

// false (nothing usable) when the address is missing or malformed.
// Options whose exported value cannot be rebuilt are left out.
bool ReadLeaseValues(const EventRecord &record, LeaseValues *out);

#endif
