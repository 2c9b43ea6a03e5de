// AES-128 against the published FIPS-197 and SP 800-38A vectors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "aes128.h"
#include "upgrader_secret_values.h"

namespace {

std::vector<uint8_t> Hex(const std::string &text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

const char kSpKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kSpPlain[] =
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710";

TEST(Aes128Test, KeyScheduleMatchesFips197AppendixA) {
  uint8_t round_key[AES_ROUND_KEYS_SIZE];
  aes_expand_key(round_key, Hex(kSpKey).data());
  EXPECT_EQ(std::vector<uint8_t>(round_key + 16, round_key + 32), Hex("a0fafe1788542cb123a339392a6c7605"));
  EXPECT_EQ(std::vector<uint8_t>(round_key + 160, round_key + 176), Hex("d014f9a8c9ee2589e13f0cc8b6630ca6"));
}

TEST(Aes128Test, BlockCipherMatchesFips197AppendixC) {
  aes_ctx ctx;
  aes_ctx_init(&ctx, Hex("000102030405060708090a0b0c0d0e0f").data());
  std::vector<uint8_t> block = Hex("00112233445566778899aabbccddeeff");
  aes_ecb_encrypt(&ctx, block.data());
  EXPECT_EQ(block, Hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
  aes_ecb_decrypt(&ctx, block.data());
  EXPECT_EQ(block, Hex("00112233445566778899aabbccddeeff"));
}

struct ModeVector {
  const char *mode;
  const char *iv;
  const char *cipher;
};

class Aes128ModeTest : public ::testing::TestWithParam<ModeVector> {};

TEST_P(Aes128ModeTest, MatchesSp80038a) {
  const ModeVector &v = GetParam();
  std::vector<uint8_t> key = Hex(kSpKey), iv = Hex(v.iv), plain = Hex(kSpPlain), cipher = Hex(v.cipher);
  std::vector<uint8_t> buf = plain;
  aes_ctx ctx;
  aes_ctx_init_iv(&ctx, key.data(), iv.data());
  std::string mode = v.mode;
  if (mode == "ecb") {
    for (size_t at = 0; at < buf.size(); at += 16) aes_encrypt_block(&ctx, buf.data() + at);
    EXPECT_EQ(buf, cipher);
    for (size_t at = 0; at < buf.size(); at += 16) aes_decrypt_block(&ctx, buf.data() + at);
  } else if (mode == "cbc") {
    aes_cbc_encrypt_span(&ctx, buf.data(), buf.size());
    EXPECT_EQ(buf, cipher);
    EXPECT_EQ(0, memcmp(ctx.iv, cipher.data() + 48, 16)) << "last ciphertext block chains on";
    aes_ctx_set_iv(&ctx, iv.data());
    aes_cbc_decrypt_span(&ctx, buf.data(), buf.size());
  } else {
    aes_ctr_crypt_span(&ctx, buf.data(), buf.size());
    EXPECT_EQ(buf, cipher);
    aes_ctx_set_iv(&ctx, iv.data());
    aes_ctr_crypt_span(&ctx, buf.data(), buf.size());
  }
  EXPECT_EQ(buf, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Sp80038a, Aes128ModeTest,
    ::testing::Values(ModeVector{"ecb", "00000000000000000000000000000000",
                                 "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
                                 "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
                      ModeVector{"cbc", "000102030405060708090a0b0c0d0e0f",
                                 "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                 "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
                      ModeVector{"ctr", "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
                                 "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
                                 "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"}),
    [](const ::testing::TestParamInfo<ModeVector> &info) { return std::string(info.param.mode); });

TEST(Aes128Test, CtrCarriesIntoHigherCounterBytesAndTakesPartialBlocks) {
  aes_ctx a, b;
  std::vector<uint8_t> key = Hex(kSpKey);
  std::vector<uint8_t> iv = Hex("000000000000000000000000000000ff");
  aes_ctx_init_iv(&a, key.data(), iv.data());
  uint8_t data[20] = {};
  aes_ctr_crypt_span(&a, data, sizeof data);
  EXPECT_EQ(std::vector<uint8_t>(a.iv, a.iv + 16), Hex("00000000000000000000000000000101"));
  // The second keystream block is the encryption of counter ...0100.
  aes_ctx_init(&b, key.data());
  std::vector<uint8_t> second = Hex("00000000000000000000000000000100");
  aes_ecb_encrypt(&b, second.data());
  EXPECT_EQ(0, memcmp(data + 16, second.data(), 4));
}

TEST(Aes128Test, CbcDecryptUsesTheConfiguredIvAfreshEachCall) {
  std::vector<uint8_t> plain(1024);
  for (size_t i = 0; i < plain.size(); i++) plain[i] = static_cast<uint8_t>(i * 7);
  uint8_t iv[16];
  upgrade_aes_iv(iv);
  for (int i = 1; i < 16; i++) EXPECT_EQ(iv[0], iv[i]);
  std::vector<uint8_t> cipher = plain;
  aes_ctx ctx;
  aes_ctx_init_iv(&ctx, upgrade_aes_key, iv);
  aes_cbc_encrypt_span(&ctx, cipher.data(), cipher.size());
  for (int round = 0; round < 2; round++) {
    std::vector<uint8_t> buf = cipher;
    aes_cbc_decrypt(upgrade_aes_key, buf.data(), buf.size());
    EXPECT_EQ(buf, plain) << "round " << round;
  }
}

TEST(Aes128Test, CbcDecryptWithoutKeyOrDataChangesNothing) {
  std::vector<uint8_t> buf(1024, 0xA5);
  aes_cbc_decrypt(nullptr, buf.data(), buf.size());
  EXPECT_EQ(buf, std::vector<uint8_t>(1024, 0xA5));
  aes_cbc_decrypt(upgrade_aes_key, nullptr, 1024);
}

}  // namespace

extern "C" int upgrader_c_header_check(void);

namespace {

TEST(UpgraderHeadersTest, UsableFromC) { EXPECT_EQ(0, upgrader_c_header_check()); }

}  // namespace
