// Configuration and status keys of the network and time daemon: each key is
// a number inside its section (CONFIG_SECTION_* come from cfg.h), and the
// network states stored in STATUS_KEY_NETWORK_STATE and broadcast with
// MSG_NETWORK_STATUS_CHANGE.
#ifndef LINKWARDEN_CONFIG_KEYS_H
#define LINKWARDEN_CONFIG_KEYS_H

#include "cfg.h"

// Section 4, CONFIG_SECTION_PROVISIONING.
#define CONFIG_KEY_DHCP_CUSTOM_OPTION 24
#define CONFIG_KEY_DHCP_CUSTOM_OPTION_VALUE 25

// Section 5, CONFIG_SECTION_NETWORK.
#define CONFIG_KEY_LAN_TYPE 0 /* 0 DHCP, 2 STATIC_IP */
#define CONFIG_KEY_LAN_IP 1
#define CONFIG_KEY_LAN_MASK 2
#define CONFIG_KEY_LAN_GATEWAY 3
#define CONFIG_KEY_LAN_DNS1 4
#define CONFIG_KEY_LAN_DNS2 5
#define CONFIG_KEY_LINK_TYPE 9 /* 1: Wi-Fi is the primary link */
#define LINK_TYPE_WIFI 1
#define CONFIG_KEY_WIFI_ENC_MODE 10
#define CONFIG_KEY_WIFI_NETWORK_ID 11
#define CONFIG_KEY_WIFI_KEY 12
#define CONFIG_KEY_WIFI_SSID 13
#define CONFIG_KEY_WIFI_ACTION 14 /* -1 none, 0 connect, 1 disconnect, 2 cancel save */
#define CONFIG_KEY_WIRED_IP_MODE 15 /* 0 link-local fallback, 2 static on the wired port */
#define CONFIG_KEY_APIPA_ENABLE 16
#define CONFIG_KEY_PC_PORT_TYPE 19
// 5/20 to 5/24 are only compared and copied by the daemon.
#define CONFIG_KEY_NET_20 20
#define CONFIG_KEY_NET_21 21
#define CONFIG_KEY_NET_22 22
#define CONFIG_KEY_NET_23 23
#define CONFIG_KEY_NET_24 24
#define CONFIG_KEY_VLAN_ENABLE 25
#define CONFIG_KEY_VLAN_ID 26
#define CONFIG_KEY_ROUTER_ENABLE 28

// Section 9, CONFIG_SECTION_SYSTEM.
#define CONFIG_KEY_DST_TYPE 3
#define CONFIG_KEY_DST_OFFSET 6
#define CONFIG_KEY_AUTO_TIME 9
#define CONFIG_KEY_TIMEZONE 12      /* "GMT+8:00" */
#define CONFIG_KEY_TIMEZONE_NAME 13 /* "Asia/Shanghai" */
#define CONFIG_KEY_NTP_SERVER1 14
#define CONFIG_KEY_NTP_SERVER2 15
#define CONFIG_KEY_DST_MODE 16 /* 1 manual, 2 by zone name */
#define CONFIG_KEY_NTP_INTERVAL 17
#define CONFIG_KEY_DST_START 18
#define CONFIG_KEY_DST_END 19
#define CONFIG_KEY_REMOTE_SYSLOG_ENABLE 46
#define CONFIG_KEY_SYSLOG_SERVER 47
#define CONFIG_KEY_PREFSD_ENABLE 97
#define CONFIG_KEY_TELNET_ENABLE 98
#define CONFIG_KEY_APIPA_OCTET3 255
#define CONFIG_KEY_APIPA_OCTET4 256

// Section 29, CONFIG_SECTION_STATUS: run-time status, never saved.
#define STATUS_KEY_VARIANT_TAG 2
#define STATUS_KEY_BUSY_STATUS 5
#define STATUS_KEY_MAC 16
#define STATUS_KEY_NETWORK_STATE 19
#define STATUS_KEY_IP 21
#define STATUS_KEY_NETMASK 22
#define STATUS_KEY_GATEWAY 23
#define STATUS_KEY_DNS1 24
#define STATUS_KEY_DNS2 25
#define STATUS_KEY_NTP_STATUS 64
#define STATUS_KEY_DST_ACTIVE 65
#define STATUS_KEY_CHECK_FACTORY_STATUS 150

// LAN types of CONFIG_KEY_LAN_TYPE.
#define LAN_TYPE_DHCP 0
#define STATIC_IP 2

// Network states (29/19, param1 of MSG_NETWORK_STATUS_CHANGE).
#define NETWORK_STATE_DOWN 0
#define NETWORK_STATE_UP 1
#define NETWORK_STATE_IP_CONFLICT 2
#define NETWORK_STATE_OBTAINING 3
#define NETWORK_STATE_GATEWAY_ERROR 4
#define NETWORK_STATE_APIPA_IN_USE 5
#define NETWORK_STATE_NTP_SYNCED 100

// 29/21 while an address is being obtained on the wired side.
#define OBTAINING_IP_TEXT "Obtaining IP address..."

#endif
