#include "upgrader_secret_values.h"

#include <cstring>

#include "upgrader_secrets_generated.h"

extern "C" {

const uint8_t upgrade_aes_key[16] = UPGRADER_SECRET_AES_KEY;

const uint8_t descramble_table[256] = UPGRADER_SECRET_TABLE;

void upgrade_aes_iv(uint8_t iv[16]) { memset(iv, UPGRADER_SECRET_AES_IV_BYTE, 16); }

}  // extern "C"
