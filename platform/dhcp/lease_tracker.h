// What each event of the DHCP client means for the engine's callers.
//
// The client reports "deconfig" when it starts, after a NAK and when a lease
// ran out because no server renewed it; only the last counts as a failed
// renewal. "leasefail" means that no server offered a lease at all: there
// was no lease to renew, so nothing is reported.
#ifndef PLATFORM_DHCP_LEASE_TRACKER_H
#define PLATFORM_DHCP_LEASE_TRACKER_H

enum class LeaseAction { kNone, kLease, kNak, kRenewFailed };

class LeaseTracker {
 public:
  // lease_usable: for "bound" and "renew", whether the lease's values passed
  // the checks. An unusable lease is not reported; after "bound" it counts
  // as none, after "renew" the lease reported before stays.
  LeaseAction OnEvent(const char *event, bool lease_usable);

 private:
  bool has_lease_ = false;
  bool after_nak_ = false;
};

#endif
