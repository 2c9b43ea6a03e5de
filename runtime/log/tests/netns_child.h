// Runs test code in a child process inside a network namespace of its own,
// so packet sockets never see the host's interfaces. Needs root.
#ifndef RUNTIME_LOG_TESTS_NETNS_CHILD_H
#define RUNTIME_LOG_TESTS_NETNS_CHILD_H

#include <functional>
#include <string>

// The veth pair created in every namespace, both ends up.
constexpr const char *kSendIf = "vlog0";
constexpr const char *kCaptureIf = "vlog1";

// Runs body in a forked child inside a fresh namespace holding the veth pair.
// Returns the body's failure text; "" when it passed.
std::string RunInNetns(const std::function<std::string()> &body);

#endif
