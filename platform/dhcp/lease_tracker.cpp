#include "lease_tracker.h"

#include <cstring>

LeaseAction LeaseTracker::OnEvent(const char *event, bool lease_usable) {
  bool renew = strcmp(event, "renew") == 0;
  if (renew || strcmp(event, "bound") == 0) {
    // A renewal with unusable values leaves the lease that the caller has.
    has_lease_ = lease_usable || (renew && has_lease_);
    after_nak_ = false;
    return lease_usable ? LeaseAction::kLease : LeaseAction::kNone;
  }
  if (strcmp(event, "nak") == 0) {
    after_nak_ = true;
    return LeaseAction::kNak;
  }
  if (strcmp(event, "deconfig") == 0) {
    bool lost = has_lease_ && !after_nak_;
    has_lease_ = false;
    after_nak_ = false;
    return lost ? LeaseAction::kRenewFailed : LeaseAction::kNone;
  }
  return LeaseAction::kNone;  // leasefail
}
