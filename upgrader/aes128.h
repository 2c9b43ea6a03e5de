/* AES-128 routine set (key schedule, block cipher, ECB, CBC and CTR) and the
 * CBC decryption of partition heads. Usable from C and C++. */
#ifndef UPGRADER_AES128_H
#define UPGRADER_AES128_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AES_BLOCK_SIZE 16
#define AES_KEY_SIZE 16
#define AES_ROUND_KEYS_SIZE 176

typedef struct aes_ctx {
  uint8_t round_key[AES_ROUND_KEYS_SIZE];
  uint8_t iv[AES_BLOCK_SIZE];
} aes_ctx;

void aes_expand_key(uint8_t round_key[AES_ROUND_KEYS_SIZE], const uint8_t key[AES_KEY_SIZE]);
void aes_encrypt_block(const aes_ctx *ctx, uint8_t block[AES_BLOCK_SIZE]);
void aes_decrypt_block(const aes_ctx *ctx, uint8_t block[AES_BLOCK_SIZE]);

void aes_ctx_init(aes_ctx *ctx, const uint8_t key[AES_KEY_SIZE]);
void aes_ctx_init_iv(aes_ctx *ctx, const uint8_t key[AES_KEY_SIZE], const uint8_t iv[AES_BLOCK_SIZE]);
void aes_ctx_set_iv(aes_ctx *ctx, const uint8_t iv[AES_BLOCK_SIZE]);

void aes_ecb_encrypt(const aes_ctx *ctx, uint8_t block[AES_BLOCK_SIZE]);
void aes_ecb_decrypt(const aes_ctx *ctx, uint8_t block[AES_BLOCK_SIZE]);

/* CBC over the whole blocks of the span, in place (a last partial block is
 * left alone); the last ciphertext block becomes the chaining vector. */
void aes_cbc_encrypt_span(aes_ctx *ctx, uint8_t *buf, size_t len);
void aes_cbc_decrypt_span(aes_ctx *ctx, uint8_t *buf, size_t len);

/* CTR over a span of any length; the chaining vector is the counter block,
 * incremented as a 128-bit big-endian number after each block. */
void aes_ctr_crypt_span(aes_ctx *ctx, uint8_t *buf, size_t len);

/* AES-128-CBC decryption in place under key and upgrade_aes_iv, from a fresh
 * context each call; nothing happens without key or data. */
void aes_cbc_decrypt(const uint8_t *key, uint8_t *data, size_t len);

#ifdef __cplusplus
}
#endif

#endif
