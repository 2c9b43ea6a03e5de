/* DHCP client engine: obtains and renews a lease on one interface and calls
 * back with the lease, its DHCP options and its failures; also applies a
 * static address. Usable from C and C++.
 *
 * The engine never configures the interface for a lease itself: the lease
 * callback gets the values and the caller applies them. The lease's DNS
 * servers it writes into the system's list (/etc/resolv.conf) before the
 * lease callback runs; a lease without DNS servers leaves the list alone.
 *
 * Callbacks run on the engine's own thread ("dhcp_engine"), except the
 * option callback during dhcp_get_option, which runs on the caller's thread
 * before dhcp_get_option returns. Every text handed to a callback is
 * NUL-terminated and writable; it stays valid only during the call.
 *
 * The DHCP client is BusyBox udhcpc, run as a child with the engine's event
 * helper "dhcp_event" (at the path the build gave it) as its script. Host
 * builds start it only inside a sandbox (DEVICE_SANDBOX=1), as the command
 * runner does for programs that change the machine.
 */
#ifndef PLATFORM_DHCP_DHCP_ENGINE_H
#define PLATFORM_DHCP_DHCP_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the interface-name buffer given to dhcp_init and static_ip_start. */
#define DHCP_IFNAME_SIZE 16

/* The codes that dhcp_init(..., request_options = 1, ...) asks every server
 * for: vendor-specific information, TFTP server name, SIP servers. */
#define DHCP_OPTION_VENDOR 43
#define DHCP_OPTION_TFTP_SERVER 66
#define DHCP_OPTION_SIP_SERVERS 120

typedef struct DhcpCallbacks {
  /* One DHCP option of the lease: code 1 to 254 and value pointing at a
   * length byte L followed by the L value bytes (without the code) and a
   * zero byte. */
  void (*pfnGetOption)(int code, char *value);
  /* Each lease (new or renewed): address, subnet mask, default gateway and
   * first DNS server as dotted IPv4 texts; mask, gateway and dns are NULL
   * when the server gave none. */
  void (*pfnGetIp)(const char *ip, const char *mask, const char *gateway,
                   const char *dns);
} DhcpCallbacks;

/* Prepares the engine for the interface (name in a buffer of `size` bytes,
 * at most DHCP_IFNAME_SIZE - 1 characters of [A-Za-z0-9._-]).
 * discover_timeout: seconds to wait for an answer per attempt (0: 3).
 * discover_retries: attempts before a lease counts as failed (0: 3).
 * request_options: non-zero asks the server for options 43, 66 and 120 and
 * the codes earlier given to dhcp_get_option, which then reach pfnGetOption
 * with each lease.
 * The engine keeps the cbs pointer (not a copy) until dhcp_end; the record
 * must stay valid that long.
 * Returns 0, or -1 (bad arguments, already initialised, no event channel). */
int dhcp_init(const char *ifname, int size, int discover_timeout,
              int discover_retries, int request_options, DhcpCallbacks *cbs);

/* Starts obtaining a lease on the initialised interface. Returns 0, or -1
 * (not initialised, the client already running, the client could not
 * start). */
int dhcp_start(void);

/* Stops the DHCP client (the lease is not released). Returns 0; -1 when
 * nothing was initialised. */
int dhcp_stop(void);

/* Stops the client if it runs and releases everything that dhcp_init set
 * up, so that a new dhcp_init may follow. Returns 0 (also when nothing was
 * initialised). */
int dhcp_end(void);

/* Calls pfnGetOption, before returning, for each of the `count` codes that
 * the current lease carries. Each code (1 to 254) is also remembered for the
 * process, also without dhcp_init, so that the server is asked for it from
 * the next dhcp_start on (with request_options).
 * Returns the number of options delivered (0 when there is no lease or the
 * lease lacks them, or there is no dhcp_init), or -1 for bad arguments. */
int dhcp_get_option(const unsigned char *codes, int count);

/* Puts a static address on the interface: address, netmask, default gateway
 * and up to two DNS servers, all IPv4 values in network byte order as
 * inet_addr returns them. A gateway, dns1 or dns2 of INADDR_NONE (all bits
 * set) or 0 is left out; ip and mask are required. flags: 0 (no other value
 * is defined). The DNS servers replace the system's list (/etc/resolv.conf).
 * Returns 1 when all of it is in effect, -1 otherwise. */
int static_ip_start(const char *ifname, int size, uint32_t ip, uint32_t mask,
                    uint32_t gateway, uint32_t dns1, uint32_t dns2, int flags);

/* Called when a server refuses the lease (DHCP NAK). */
void register_dhcp_nak_callback(void (*callback)(void));

/* Called when renewing a lease failed: the lease ran out without a server
 * extending it. */
void register_dhcp_renew_failed_callback(void (*callback)(void));

/* Called with each lease's DNS servers: dns1 and dns2 as dotted texts,
 * either NULL when the lease has fewer. */
void register_dns_callback(void (*callback)(const char *dns1,
                                            const char *dns2));

#ifdef __cplusplus
}
#endif

#endif
