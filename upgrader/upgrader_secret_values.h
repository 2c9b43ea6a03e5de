/* The ROM format's build-time secrets, which must match the ROM producer's. */
#ifndef UPGRADER_SECRET_VALUES_H
#define UPGRADER_SECRET_VALUES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The AES-128 key: the 16 character codes of the configured key text. */
extern const uint8_t upgrade_aes_key[16];

/* Byte b of a scrambled header body stands for descramble_table[b]. */
extern const uint8_t descramble_table[256];

/* Fills the 16-byte initialisation vector with the configured byte. */
void upgrade_aes_iv(uint8_t iv[16]);

#ifdef __cplusplus
}
#endif

#endif
