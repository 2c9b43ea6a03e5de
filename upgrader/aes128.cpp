#include "aes128.h"

#include <cstring>

#include "upgrader_secret_values.h"

namespace {

constexpr int kRounds = 10;

uint8_t Xtime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  while (b) {
    if (b & 1) product ^= a;
    a = Xtime(a);
    b >>= 1;
  }
  return product;
}

// S-box and inverse S-box, derived from the field inverse and the affine map.
struct SBoxes {
  uint8_t fwd[256];
  uint8_t inv[256];
  SBoxes() {
    for (int x = 0; x < 256; x++) {
      uint8_t inverse = 0;
      for (int y = 1; y < 256 && x; y++) {
        if (GfMul(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) {
          inverse = static_cast<uint8_t>(y);
          break;
        }
      }
      uint8_t s = inverse;
      for (int shift = 1; shift <= 4; shift++) {
        s ^= static_cast<uint8_t>((inverse << shift) | (inverse >> (8 - shift)));
      }
      s ^= 0x63;
      fwd[x] = s;
      inv[s] = static_cast<uint8_t>(x);
    }
  }
};

const SBoxes &Boxes() {
  static const SBoxes boxes;
  return boxes;
}

void AddRoundKey(uint8_t *state, const uint8_t *round_key) {
  for (int i = 0; i < AES_BLOCK_SIZE; i++) state[i] ^= round_key[i];
}

void SubBytes(uint8_t *state, const uint8_t *box) {
  for (int i = 0; i < AES_BLOCK_SIZE; i++) state[i] = box[state[i]];
}

// The state is column-major: byte r + 4c is row r of column c.
void ShiftRows(uint8_t *state, bool inverse) {
  uint8_t copy[AES_BLOCK_SIZE];
  memcpy(copy, state, sizeof copy);
  for (int r = 1; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      int from = inverse ? (c - r + 4) % 4 : (c + r) % 4;
      state[r + 4 * c] = copy[r + 4 * from];
    }
  }
}

void MixColumns(uint8_t *state) {
  for (int c = 0; c < 4; c++) {
    uint8_t *col = state + 4 * c;
    uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    uint8_t all = static_cast<uint8_t>(a0 ^ a1 ^ a2 ^ a3);
    col[0] = static_cast<uint8_t>(a0 ^ all ^ Xtime(static_cast<uint8_t>(a0 ^ a1)));
    col[1] = static_cast<uint8_t>(a1 ^ all ^ Xtime(static_cast<uint8_t>(a1 ^ a2)));
    col[2] = static_cast<uint8_t>(a2 ^ all ^ Xtime(static_cast<uint8_t>(a2 ^ a3)));
    col[3] = static_cast<uint8_t>(a3 ^ all ^ Xtime(static_cast<uint8_t>(a3 ^ a0)));
  }
}

void InvMixColumns(uint8_t *state) {
  for (int c = 0; c < 4; c++) {
    uint8_t *col = state + 4 * c;
    uint8_t a[4] = {col[0], col[1], col[2], col[3]};
    for (int r = 0; r < 4; r++) {
      col[r] = static_cast<uint8_t>(GfMul(a[r], 14) ^ GfMul(a[(r + 1) % 4], 11) ^
                                    GfMul(a[(r + 2) % 4], 13) ^ GfMul(a[(r + 3) % 4], 9));
    }
  }
}

void XorBlock(uint8_t *dst, const uint8_t *src) {
  for (int i = 0; i < AES_BLOCK_SIZE; i++) dst[i] ^= src[i];
}

}  // namespace

extern "C" {

void aes_expand_key(uint8_t round_key[AES_ROUND_KEYS_SIZE], const uint8_t key[AES_KEY_SIZE]) {
  const uint8_t *sbox = Boxes().fwd;
  memcpy(round_key, key, AES_KEY_SIZE);
  uint8_t rcon = 1;
  for (int i = 4; i < 4 * (kRounds + 1); i++) {
    uint8_t word[4];
    memcpy(word, round_key + 4 * (i - 1), 4);
    if (i % 4 == 0) {
      uint8_t first = word[0];
      word[0] = static_cast<uint8_t>(sbox[word[1]] ^ rcon);
      word[1] = sbox[word[2]];
      word[2] = sbox[word[3]];
      word[3] = sbox[first];
      rcon = Xtime(rcon);
    }
    for (int b = 0; b < 4; b++) round_key[4 * i + b] = round_key[4 * (i - 4) + b] ^ word[b];
  }
}

void aes_encrypt_block(const aes_ctx *ctx, uint8_t block[AES_BLOCK_SIZE]) {
  const uint8_t *sbox = Boxes().fwd;
  AddRoundKey(block, ctx->round_key);
  for (int round = 1; round <= kRounds; round++) {
    SubBytes(block, sbox);
    ShiftRows(block, false);
    if (round < kRounds) MixColumns(block);
    AddRoundKey(block, ctx->round_key + AES_BLOCK_SIZE * round);
  }
}

void aes_decrypt_block(const aes_ctx *ctx, uint8_t block[AES_BLOCK_SIZE]) {
  const uint8_t *inv = Boxes().inv;
  AddRoundKey(block, ctx->round_key + AES_BLOCK_SIZE * kRounds);
  for (int round = kRounds - 1; round >= 0; round--) {
    ShiftRows(block, true);
    SubBytes(block, inv);
    AddRoundKey(block, ctx->round_key + AES_BLOCK_SIZE * round);
    if (round > 0) InvMixColumns(block);
  }
}

void aes_ctx_init(aes_ctx *ctx, const uint8_t key[AES_KEY_SIZE]) {
  aes_expand_key(ctx->round_key, key);
}

void aes_ctx_init_iv(aes_ctx *ctx, const uint8_t key[AES_KEY_SIZE], const uint8_t iv[AES_BLOCK_SIZE]) {
  aes_expand_key(ctx->round_key, key);
  memcpy(ctx->iv, iv, AES_BLOCK_SIZE);
}

void aes_ctx_set_iv(aes_ctx *ctx, const uint8_t iv[AES_BLOCK_SIZE]) {
  memcpy(ctx->iv, iv, AES_BLOCK_SIZE);
}

void aes_ecb_encrypt(const aes_ctx *ctx, uint8_t block[AES_BLOCK_SIZE]) { aes_encrypt_block(ctx, block); }

void aes_ecb_decrypt(const aes_ctx *ctx, uint8_t block[AES_BLOCK_SIZE]) { aes_decrypt_block(ctx, block); }

void aes_cbc_encrypt_span(aes_ctx *ctx, uint8_t *buf, size_t len) {
  for (size_t at = 0; at + AES_BLOCK_SIZE <= len; at += AES_BLOCK_SIZE) {
    XorBlock(buf + at, ctx->iv);
    aes_encrypt_block(ctx, buf + at);
    memcpy(ctx->iv, buf + at, AES_BLOCK_SIZE);
  }
}

void aes_cbc_decrypt_span(aes_ctx *ctx, uint8_t *buf, size_t len) {
  for (size_t at = 0; at + AES_BLOCK_SIZE <= len; at += AES_BLOCK_SIZE) {
    uint8_t cipher[AES_BLOCK_SIZE];
    memcpy(cipher, buf + at, AES_BLOCK_SIZE);
    aes_decrypt_block(ctx, buf + at);
    XorBlock(buf + at, ctx->iv);
    memcpy(ctx->iv, cipher, AES_BLOCK_SIZE);
  }
}

void aes_ctr_crypt_span(aes_ctx *ctx, uint8_t *buf, size_t len) {
  for (size_t at = 0; at < len; at += AES_BLOCK_SIZE) {
    uint8_t keystream[AES_BLOCK_SIZE];
    memcpy(keystream, ctx->iv, AES_BLOCK_SIZE);
    aes_encrypt_block(ctx, keystream);
    size_t n = len - at < AES_BLOCK_SIZE ? len - at : AES_BLOCK_SIZE;
    for (size_t i = 0; i < n; i++) buf[at + i] ^= keystream[i];
    for (int i = AES_BLOCK_SIZE - 1; i >= 0 && ++ctx->iv[i] == 0; i--) {
    }
  }
}

void aes_cbc_decrypt(const uint8_t *key, uint8_t *data, size_t len) {
  if (!key || !data) return;
  uint8_t iv[AES_BLOCK_SIZE];
  upgrade_aes_iv(iv);
  aes_ctx ctx;
  aes_ctx_init_iv(&ctx, key, iv);
  aes_cbc_decrypt_span(&ctx, data, len);
  memset(&ctx, 0, sizeof ctx);
}

}  // extern "C"
