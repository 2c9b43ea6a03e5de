// Sets an environment variable for one test and restores it afterwards.
#ifndef PLATFORM_DEVCTRL_TESTS_ENV_VAR_H
#define PLATFORM_DEVCTRL_TESTS_ENV_VAR_H

#include <cstdlib>
#include <string>

class EnvVar {
 public:
  EnvVar(const char *name, const char *value) : name_(name) {
    const char *old = getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv(name, value, 1);
  }
  ~EnvVar() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1); else unsetenv(name_.c_str());
  }
  EnvVar(const EnvVar &) = delete;
  EnvVar &operator=(const EnvVar &) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

#endif
