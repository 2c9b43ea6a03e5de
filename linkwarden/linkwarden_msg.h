// Message ids of the network and time daemon: the internal messages of its
// queue (LINKWARDEN_MSG_*) and the IPC messages it receives and sends.
#ifndef LINKWARDEN_LINKWARDEN_MSG_H
#define LINKWARDEN_LINKWARDEN_MSG_H

// Internal messages (id 4 is not used).
constexpr unsigned int LINKWARDEN_MSG_HANDLE_NETWORK = 1;
constexpr unsigned int LINKWARDEN_MSG_TIMEZONE_CHANGED = 2;
constexpr unsigned int LINKWARDEN_MSG_PROVAGENT_SETTING = 3;
constexpr unsigned int LINKWARDEN_MSG_GET_DHCP_OPTION = 5;
constexpr unsigned int LINKWARDEN_MSG_ADDRESS_CHANGED = 6;
constexpr unsigned int LINKWARDEN_MSG_TIMER = 7;

// Between the device's programs.
constexpr unsigned int MSG_CONFIG_CHANGED = 1;
constexpr unsigned int MSG_NETWORK_STATUS_CHANGE = 2;
constexpr unsigned int MSG_KILL_SELF = 3;
constexpr unsigned int MSG_SET_LOG_LEVEL = 8;

// From the panel application.
constexpr unsigned int MSG_P2N_GET_DHCP_OPTION = 0x1A0001;
constexpr unsigned int MSG_P2N_START_SCAN = 0x1A0002;
constexpr unsigned int MSG_P2N_STOP_SCAN = 0x1A0003;
constexpr unsigned int MSG_P2N_STOP_DHCP_SERVER = 0x1A0004;
constexpr unsigned int MSG_P2N_START_DHCP_SERVER = 0x1A0005;
constexpr unsigned int MSG_P2N_HANDLE_NETWORK = 0x1A0006;
constexpr unsigned int MSG_P2N_HANDLE_WIRED_NETWORK = 0x1A0007;

// To the panel application.
constexpr unsigned int MSG_N2P_IP_CONFLICT = 0x190001;
constexpr unsigned int MSG_N2P_OUTBOUND_PROXY = 0x190002;
constexpr unsigned int MSG_N2P_REPORT_SCAN = 0x190003;
constexpr unsigned int MSG_N2P_REPORT_STATUS = 0x190004;
constexpr unsigned int MSG_N2P_SECONDARY_NIC_STATUS = 0x190005;

// To the provisioning agent.
constexpr unsigned int MSG_N2PROV_DHCP_OPTION_READY = 0x180001;

// From and to the Wi-Fi agent.
constexpr unsigned int MSG_WPA2N_REPORT_STATUS = 0x370001;
constexpr unsigned int MSG_WPA2N_REPORT_SCAN = 0x370002;
constexpr unsigned int MSG_N2WPA_CONNECT_AP = 0x380001;
constexpr unsigned int MSG_N2WPA_DISCONNECT = 0x380002;
constexpr unsigned int MSG_N2WPA_CANCEL_SAVE = 0x380003;
constexpr unsigned int MSG_N2WPA_CONNECT_EXT = 0x380004;
constexpr unsigned int MSG_N2WPA_START_SCAN = 0x380005;
constexpr unsigned int MSG_N2WPA_STOP_SCAN = 0x380006;

// From the system monitor.
constexpr unsigned int MSG_SYSMON_IPC_CHECK = 0x420002;
constexpr unsigned int MSG_SYSMON_REQUEST = 0x420003;
constexpr unsigned int MSG_SYSMON_SET = 0x420004;
constexpr unsigned int MSG_SYSMON_MAC_LOG_INIT = 0x420005;

// Families by the upper 16 bits of the id.
constexpr unsigned int MSG_FAMILY_P2N = 0x1A;
constexpr unsigned int MSG_FAMILY_WPA2N = 0x37;
constexpr unsigned int MsgFamily(unsigned int id) { return id >> 16; }

#endif
