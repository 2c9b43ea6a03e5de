// The log level of the daemon's command line: "-l" followed by the level as
// the next word.
#ifndef LINKWARDEN_LOG_OPTION_H
#define LINKWARDEN_LOG_OPTION_H

// The level given with "-l" (the word after it, text that is no number
// reads as 0), or -1 when none is given. argv may be reordered by getopt.
int ParseLogLevelOption(int argc, char *argv[]);

// The level given on the command line, or 9/45 (default 6) when none or a
// negative one is given.
int SettleLogLevel(int argc, char *argv[]);

#endif
