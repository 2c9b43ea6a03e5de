#!/usr/bin/env bash
# One control verb, run inside a running sandbox's namespaces (by ctl.sh).
set -euo pipefail
top=$SANDBOX_TOP state=$SANDBOX_STATE
# shellcheck source=tools/sandbox/lib.sh
. "$top/tools/sandbox/lib.sh"
# shellcheck source=tools/sandbox/view.sh
. "$top/tools/sandbox/view.sh"
# shellcheck source=tools/sandbox/verbs.sh
. "$top/tools/sandbox/verbs.sh"
build=$(cat "$run/build")
peer_pid=$(cat "$run/peer.pid")
run_verb "$@"
