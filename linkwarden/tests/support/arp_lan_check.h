// A test body on the ARP LAN with a listener in the panel application's
// place.
#ifndef LINKWARDEN_TESTS_SUPPORT_ARP_LAN_CHECK_H
#define LINKWARDEN_TESTS_SUPPORT_ARP_LAN_CHECK_H

#include <functional>
#include <string>

#include "arp_lan.h"
#include "status_listener.h"
#include "temp_root.h"

using ArpLanBody = std::function<std::string(ArpLan &, StatusListener &)>;

// Runs body by RunOnArpLan in root's "/lab" (skipped without root); a
// failure is reported with the device's commands and log.
void CheckOnArpLan(const TempRoot &root, const ArpLanBody &body);

// As CheckOnArpLan, with br0 holding own (/24) and the conflict watch
// started on it; before, when given, runs first ("" or its failure).
void CheckWatchOnArpLan(const TempRoot &root, const char *own, const ArpLanBody &body,
                        const std::function<std::string()> &before = nullptr);

#endif
