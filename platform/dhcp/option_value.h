// Rebuilds the bytes of DHCP option values from the texts that the client
// exports for them.
#ifndef PLATFORM_DHCP_OPTION_VALUE_H
#define PLATFORM_DHCP_OPTION_VALUE_H

#include <string>
#include <vector>

// A DHCP option value holds at most 255 bytes (one length byte).
constexpr size_t kOptionValueMax = 255;

using OptionBytes = std::vector<unsigned char>;

// "0a1B..." (an even number of hex digits) as bytes.
bool DecodeHexOption(const std::string &hex, OptionBytes *out);

// A text option (e.g. the TFTP server name) as its bytes.
bool TextOption(const std::string &text, OptionBytes *out);

// SIP servers, a space-separated list: all dotted IPv4 gives encoding 1 and
// the four bytes of each address; else encoding 0 and each name in DNS
// label form.
bool EncodeSipServers(const std::string &list, OptionBytes *out);

#endif
