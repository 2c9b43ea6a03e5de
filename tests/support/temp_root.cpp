#include "temp_root.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

void MakeDirs(const std::string &path) {
  for (size_t i = 1; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

}  // namespace

TempRoot::TempRoot() {
  std::string base = testing::TempDir();
  if (base.empty() || base.back() != '/') base += '/';
  std::string tmpl = base + "devroot.XXXXXX";
  char *made = mkdtemp(&tmpl[0]);
  EXPECT_NE(made, nullptr);
  root_ = tmpl;
  const char *old = getenv("DEVICE_ROOT");
  had_root_ = old != nullptr;
  if (old) saved_root_ = old;
  setenv("DEVICE_ROOT", root_.c_str(), 1);
  MakeDir("/var/log");
  MakeDir("/var/ipc");
  MakeDir("/tmp");
}

TempRoot::~TempRoot() {
  if (had_root_) {
    setenv("DEVICE_ROOT", saved_root_.c_str(), 1);
  } else {
    unsetenv("DEVICE_ROOT");
  }
  if (!getenv("KEEP_DEVICE_ROOT")) {
    std::string cmd = "rm -rf '" + root_ + "'";
    int rc = system(cmd.c_str());
    (void)rc;
  }
}

std::string TempRoot::Read(const std::string &device_path) const {
  std::ifstream in(Host(device_path));
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> TempRoot::Lines(const std::string &device_path) const {
  std::vector<std::string> lines;
  std::ifstream in(Host(device_path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void TempRoot::Write(const std::string &device_path, const std::string &contents) const {
  std::string host = Host(device_path);
  MakeDirs(host.substr(0, host.rfind('/')));
  std::ofstream out(host, std::ios::trunc);
  out << contents;
}

void TempRoot::MakeDir(const std::string &device_path) const { MakeDirs(Host(device_path)); }

void TempRoot::ScriptCommand(const std::string &glob, int status, const std::string &output) const {
  std::string host = Host("/seam/command_results");
  MakeDirs(host.substr(0, host.rfind('/')));
  std::ofstream out(host, std::ios::app);
  out << status << '\t' << glob;
  if (!output.empty()) out << '\t' << output;
  out << '\n';
}
