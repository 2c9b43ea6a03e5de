// The "-l" option of the daemons' command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg.h"
#include "log_option.h"
#include "temp_root.h"

namespace {

// getopt may reorder argv, so each call gets fresh copies.
class Args {
 public:
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "daemon");
    for (std::string &w : words_) argv_.push_back(&w[0]);
    argv_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char **argv() { return argv_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char *> argv_;
};

struct OptionCase {
  std::vector<std::string> words;
  int parsed;  // -1: not given
};

TEST(LogOptionTest, LevelIsTheWordAfterTheOption) {
  const OptionCase cases[] = {
      {{"-l", "5"}, 5},
      {{"-l", "0"}, 0},
      {{"-l"}, -1},             // nothing follows
      {{"-l", "-1"}, -1},       // negative: taken from the store
      {{}, -1},                 // no option
      {{"-l", "abc"}, 0},       // no number reads as 0
      {{"-l5", "3"}, 3},        // an attached value is not read
      {{"-l5"}, -1},
      {{"-x", "-l", "2"}, 2},   // other options are ignored
      {{"word", "-l", "7"}, 7}, // and other words
      {{"-l", "4", "extra"}, 4},
      {{"-l", "3", "-l", "7"}, 7}, // the last one counts
      {{"-l9", "2"}, 2},
  };
  for (const OptionCase &c : cases) {
    Args args(c.words);
    std::string shown;
    for (const std::string &w : c.words) shown += " " + w;
    EXPECT_EQ(ParseLogLevelOption(args.argc(), args.argv()), c.parsed) << shown;
  }
}

TEST(LogOptionTest, MissingOrNegativeLevelComesFromTheStore) {
  TempRoot root;
  struct {
    std::vector<std::string> words;
    int settled;
  } cases[] = {
      {{"-l", "5"}, 5}, {{"-l"}, 6}, {{"-l", "-1"}, 6}, {{"-l", "-2"}, 6}, {{}, 6},
      {{"-l", "abc"}, 0}, {{"-x", "-l", "1"}, 1},
  };
  for (const auto &c : cases) {
    Args args(c.words);
    EXPECT_EQ(SettleLogLevel(args.argc(), args.argv()), c.settled);
  }
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_LOG_LEVEL, 4);
  Args none({});
  EXPECT_EQ(SettleLogLevel(none.argc(), none.argv()), 4);
  Args given({"-l", "2"});
  EXPECT_EQ(SettleLogLevel(given.argc(), given.argv()), 2);
}

}  // namespace
