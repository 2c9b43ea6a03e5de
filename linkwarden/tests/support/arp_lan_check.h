// A test body on the ARP LAN with a listener in the panel application's
// place.
#ifndef LINKWARDEN_TESTS_SUPPORT_ARP_LAN_CHECK_H
#define LINKWARDEN_TESTS_SUPPORT_ARP_LAN_CHECK_H

#include <functional>
#include <string>

#include "arp_lan.h"
#include "status_listener.h"
#include "temp_root.h"

// Runs body by RunOnArpLan in root's "/lab" (skipped without root); a
// failure is reported with the device's commands and log.
void CheckOnArpLan(const TempRoot &root,
                   const std::function<std::string(ArpLan &, StatusListener &)> &body);

#endif
