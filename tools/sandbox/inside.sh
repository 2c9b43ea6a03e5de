#!/usr/bin/env bash
# Runs as process 1 of the sandbox's namespaces (started by sandbox.sh).
set -euo pipefail
top=$SANDBOX_TOP build=$SANDBOX_BUILD state=$SANDBOX_STATE check=$SANDBOX_CHECK
scenario=${SANDBOX_SCENARIO:-}
# shellcheck source=tools/sandbox/lib.sh
. "$top/tools/sandbox/lib.sh"
# shellcheck source=tools/sandbox/view.sh
. "$top/tools/sandbox/view.sh"
cfgtool_path=$(cfgtool_bin)

# This namespace's own process list for the view.
mount -t proc proc /proc
make_device_tree
make_rootfs
make_lan
ip link set br0 address 02:00:00:00:00:01  # the device's MAC, as 29/16 holds it
make_wifi
seed_settings
echo 0 > "$run/boots"
echo "$build" > "$run/build"
boot_device
watch_restarts &
touch "$run/ready"

if [ -n "$scenario" ]; then
  # shellcheck source=tools/sandbox/scenario.sh
  . "$top/tools/sandbox/scenario.sh"
  run_scenario "$scenario"
  exit $?
fi

trap 'stop_requested=1' INT TERM HUP
stop_requested=0
started=$(date +%s)
while [ $stop_requested -eq 0 ]; do
  sleep 1
  if [ "$check" -gt 0 ]; then
    [ $(( $(date +%s) - started )) -ge "$check" ] && break
    continue
  fi
  printf '\033[H\033[2J'
  show_view
done
show_view
[ "$(status_key 19)" = 1 ]
