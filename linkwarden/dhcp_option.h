// DHCP option values as the engine hands them (a length byte, then the
// value): the text written to the provisioning file, the file's key for an
// option code, and the server pair of the panel's outbound-proxy question.
#ifndef LINKWARDEN_DHCP_OPTION_H
#define LINKWARDEN_DHCP_OPTION_H

#include <stdint.h>

// Text buffers of the option text and of each server (255 characters).
constexpr int kOptionTextSize = 256;
// Buffer of a provisioning key ("Option43", or a custom code's "254").
constexpr int kOptionKeySize = 16;

// What GetOptionText left out of a value (bit flags).
constexpr int kOptionTextCut = 1;      // a zero byte ended the text early
constexpr int kOptionTextDropped = 2;  // control bytes were dropped

// The value's text in text (size bytes, zero-filled first): at most L bytes
// up to the first zero byte, without control bytes (below 0x20 and 0x7F),
// trimmed. Returns the kOptionText* flags of what was left out, or -1 when
// value or text is null.
int GetOptionText(const char *value, char *text, int size);

// The provisioning file's key for an option code: "Option43", "Option66",
// or the custom code in decimal when code equals it. 0, or -1 when the code
// is none of these (key untouched).
int GetProvisioningKey(int code, uint8_t customCode, char *key, int size);

// The server pair of an outbound-proxy value. value points at the engine's
// length byte, L is the value's length. Encoding 1: dotted addresses of the
// four-byte groups after the encoding byte (a value of 10 bytes keeps the
// older layout with a separator byte before the second address). Encoding
// 0: names in DNS label form, else two zero-separated plain names. Texts
// are left empty when the value is too short for them. -1 when value,
// first or second is null, else 0.
int ParseOutboundProxyOption(const char *value, int L, char *first, char *second, int size);

#endif
