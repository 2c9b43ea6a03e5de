// The daemons' log level from the command line: "-l" followed by the level
// as the next word.
#ifndef RUNTIME_DAEMON_LOG_OPTION_H
#define RUNTIME_DAEMON_LOG_OPTION_H

// The level given with the last "-l" (the word after it; text that is no
// number reads as 0), or -1 when none is given. A value attached to the
// option ("-l5") is not read. argv may be reordered by getopt.
int ParseLogLevelOption(int argc, char *argv[]);

// The level given on the command line, or 9/45 (default 6) when none or a
// negative one is given.
int SettleLogLevel(int argc, char *argv[]);

#endif
