// The image builder: its encryption against OpenSSL, and its command line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "aes128.h"
#include "rom_builder.h"
#include "romtool_paths.h"
#include "temp_root.h"
#include "upgrader_secret_values.h"

namespace {

std::string HexOf(const uint8_t *data, size_t len) {
  std::string out;
  char byte[3];
  for (size_t i = 0; i < len; i++) {
    snprintf(byte, sizeof byte, "%02x", data[i]);
    out += byte;
  }
  return out;
}

std::vector<uint8_t> ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string &path, const std::vector<uint8_t> &data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Runs a program with its arguments (no shell); returns its exit status or -1.
int RunProgram(const std::vector<std::string> &args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; i++) data[i] = static_cast<uint8_t>(i * 37 + (i >> 8));
  return data;
}

class RomtoolTest : public ::testing::Test {
 protected:
  std::string File(const std::string &name) const { return root_.path() + "/" + name; }
  // openssl enc in the given direction over in, written to out.
  int OpenSsl(bool encrypt, const std::string &in, const std::string &out) {
    uint8_t iv[16];
    upgrade_aes_iv(iv);
    return RunProgram({"openssl", "enc", encrypt ? "-e" : "-d", "-aes-128-cbc", "-K", HexOf(upgrade_aes_key, 16), "-iv",
                HexOf(iv, 16), "-nopad", "-in", in, "-out", out});
  }
  TempRoot root_;
};

TEST_F(RomtoolTest, HeadEncryptionMatchesOpenSsl) {
  if (access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "openssl is not installed";
  std::vector<uint8_t> plain = Pattern(1024);
  WriteAll(File("plain"), plain);
  ASSERT_EQ(0, OpenSsl(true, File("plain"), File("cipher")));
  std::vector<uint8_t> ours = plain;
  romtool::EncryptHead(ours.data());
  EXPECT_EQ(ReadAll(File("cipher")), ours);
  // And the upgrader's decryption of OpenSSL's ciphertext.
  std::vector<uint8_t> back = ReadAll(File("cipher"));
  ASSERT_EQ(1024u, back.size());
  aes_cbc_decrypt(upgrade_aes_key, back.data(), back.size());
  EXPECT_EQ(plain, back);
}

TEST_F(RomtoolTest, ImageHeadsDecryptWithOpenSsl) {
  if (access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "openssl is not installed";
  romtool::ImagePlan plan;
  plan.encrypt_type = 1;
  romtool::PartitionPlan part;
  part.id = 1;
  part.data = Pattern(1500);
  plan.partitions = {part};
  romtool::Layout layout;
  std::vector<uint8_t> image = romtool::BuildImage(plan, &layout);
  const uint8_t *stored = image.data() + layout.partition_data[0];
  WriteAll(File("head"), std::vector<uint8_t>(stored, stored + 1024));
  ASSERT_EQ(0, OpenSsl(false, File("head"), File("clear")));
  EXPECT_EQ(std::vector<uint8_t>(part.data.begin(), part.data.begin() + 1024), ReadAll(File("clear")));
  EXPECT_TRUE(std::equal(part.data.begin() + 1024, part.data.end(), stored + 1024)) << "the rest is stored as is";
}

TEST_F(RomtoolTest, OnlyFlashAndConfigurationHeadsOfAtLeast1024BytesAreEncrypted) {
  romtool::ImagePlan plan;
  plan.encrypt_type = 1;
  auto part = [](uint32_t id, uint32_t type, size_t size) {
    romtool::PartitionPlan p;
    p.id = id;
    p.type = type;
    p.data = Pattern(size);
    return p;
  };
  plan.partitions = {part(1, 0, 1024), part(2, 0, 1023), part(255, 1, 2000), part(255, 3, 2000)};
  romtool::Layout layout;
  std::vector<uint8_t> image = romtool::BuildImage(plan, &layout);
  auto stored_as_is = [&](size_t k) {
    return std::equal(plan.partitions[k].data.begin(), plan.partitions[k].data.end(),
                      image.begin() + static_cast<long>(layout.partition_data[k]));
  };
  EXPECT_FALSE(stored_as_is(0));
  EXPECT_TRUE(stored_as_is(1));
  EXPECT_TRUE(stored_as_is(2)) << "the upgrader tool is never encrypted";
  EXPECT_FALSE(stored_as_is(3));
}

TEST_F(RomtoolTest, CommandLineBuildsAndChangesImages) {
  WriteAll(File("a.bin"), Pattern(3000));
  WriteAll(File("b.bin"), Pattern(77));
  std::vector<std::string> build = {ROMTOOL_LAUNCHER ROMTOOL_PATH, "build", File("out.rom"), "--rom-version",
                                    "1.2.3.4", "--encrypt", "--rotate", "9", "--flags", "0x20",
                                    "--part", "2:0:1.0.0.7:" + File("a.bin"), "--part",
                                    "255:3:0.0.0.0:" + File("b.bin") + ":1"};
  ASSERT_EQ(0, RunProgram(build));
  romtool::ImagePlan plan;
  plan.rom_version = 0x01020304;
  plan.encrypt_type = 1;
  plan.rotate_count = 9;
  plan.rom_flags = 0x20;
  romtool::PartitionPlan a, b;
  a.id = 2;
  a.version = 0x01000007;
  a.data = Pattern(3000);
  b.id = 255;
  b.type = 3;
  b.process_type = 1;
  b.data = Pattern(77);
  plan.partitions = {a, b};
  romtool::Layout layout;
  std::vector<uint8_t> expect = romtool::BuildImage(plan, &layout);
  EXPECT_EQ(expect, ReadAll(File("out.rom")));

  ASSERT_EQ(0, RunProgram({ROMTOOL_LAUNCHER ROMTOOL_PATH, "set-part", File("out.rom"), "1", "24", "300"}));
  romtool::SetPartitionField(expect, layout, 1, 24, 300);
  EXPECT_EQ(expect, ReadAll(File("out.rom")));
  ASSERT_EQ(0, RunProgram({ROMTOOL_LAUNCHER ROMTOOL_PATH, "set", File("out.rom"), "0", "0x1234"}));
  EXPECT_EQ(0x1234u, romtool::GetU32(ReadAll(File("out.rom")), 0));
  EXPECT_NE(0, RunProgram({ROMTOOL_LAUNCHER ROMTOOL_PATH, "set-part", File("out.rom"), "5", "24", "1"}));
}

}  // namespace
