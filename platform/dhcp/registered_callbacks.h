// The callbacks given through the register_* calls, for the whole process.
#ifndef PLATFORM_DHCP_REGISTERED_CALLBACKS_H
#define PLATFORM_DHCP_REGISTERED_CALLBACKS_H

using DhcpEventCallback = void (*)(void);
using DhcpDnsCallback = void (*)(const char *dns1, const char *dns2);

void SetNakCallback(DhcpEventCallback callback);
void SetRenewFailedCallback(DhcpEventCallback callback);
void SetDnsCallback(DhcpDnsCallback callback);

DhcpEventCallback NakCallback();
DhcpEventCallback RenewFailedCallback();
DhcpDnsCallback DnsCallback();

#endif
