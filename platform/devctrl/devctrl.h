/* Device control: link state of the LAN and PC ports, PC-port reset, the
 * address, mask, gateway and DNS servers of an interface, and the RTC.
 * Every operation returns 0, or -1 on failure. Usable from C and C++.
 *
 * The LAN port is "eth0" and the PC port "eth1", unless the environment
 * names others in DEVCTRL_LAN_PORT and DEVCTRL_PC_PORT. */
#ifndef PLATFORM_DEVCTRL_DEVCTRL_H
#define PLATFORM_DEVCTRL_DEVCTRL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the buffers of devctrl_dns1_get and devctrl_dns2_get. */
#define DEVCTRL_DNS_SIZE 48

/* The RTC's calendar time, one unsigned byte per field, in this order. */
typedef struct RtcTime {
  uint8_t second;  /* 0-59 */
  uint8_t minute;  /* 0-59 */
  uint8_t hour;    /* 0-23 */
  uint8_t day;     /* day of month, 1-31 */
  uint8_t weekday; /* 0-6, 0 = Sunday */
  uint8_t month;   /* 1-12 */
  uint8_t year;    /* year of century, 0-99 */
  uint8_t century; /* year / 100, e.g. 20 */
} RtcTime;

#ifdef __cplusplus
static_assert(sizeof(RtcTime) == 8, "RtcTime is eight bytes");
#else
_Static_assert(sizeof(RtcTime) == 8, "RtcTime is eight bytes");
#endif

int devctrl_init(void);

/* *link = 1 while the port has a link (up and running), else 0; -1 when
 * the port does not exist (then *link = 0). */
int devctrl_ethernet_lan_link_get(int *link);
int devctrl_ethernet_pc_link_get(int *link);

/* Takes the PC port down and up again, so that the attached PC sees a new
 * link. */
int devctrl_ethernet_pc_port_reset(void);

/* The interface's IPv4 address or netmask as dotted text in buf (size
 * bytes); buf is empty on failure. */
int devctrl_local_ipaddr_get(char *buf, const char *ifname, int size);
int devctrl_subnetmask_get(char *buf, const char *ifname, int size);

/* The interface's index, its IPv4 address (network byte order) and its
 * six-byte hardware address; -1 when the interface does not exist, or for
 * the address when it has none. */
int devctrl_iface_index_get(const char *ifname, int *index);
int devctrl_iface_ipv4_get(const char *ifname, uint32_t *addr);
int devctrl_iface_hwaddr_get(const char *ifname, unsigned char mac[6]);

/* The gateway of the interface's default route as dotted text. */
int devctrl_gateway_get(char *buf, int size, const char *ifname);

/* The first and second "nameserver" of /etc/resolv.conf into a buffer of
 * DEVCTRL_DNS_SIZE bytes; ifname is not used (the list is the system's). */
int devctrl_dns1_get(char *buf, const char *ifname);
int devctrl_dns2_get(char *buf, const char *ifname);

/* Reads and sets the RTC. A missing or unreadable RTC, or a field out of
 * its range, gives -1 (on a read the record is then zeroed). */
int devctrl_rtc_time_get(RtcTime *time);
int devctrl_rtc_time_update(const RtcTime *time);

#ifdef __cplusplus
}
#endif

#endif
