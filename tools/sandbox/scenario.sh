# Scenarios: a plain text file of control verbs and expectations, run in a
# fresh sandbox by "sandbox.sh --scenario FILE"; sourced by inside.sh after
# lib.sh and view.sh. One step a line ("#" starts a comment):
#
#   VERB ARGS...                   a control verb, as ctl.sh takes it
#   wait SECONDS                   let the device run
#   expect network N               29/19 holds N for a second (0 down, 1 up, 2 conflict, ...)
#   expect address GLOB            the address in use (29/21) matches GLOB
#   expect key S K GLOB            any configuration or status key matches GLOB
#   expect ntp                     the clock was synchronised by NTP (29/64)
#   expect running PROGRAM         the supervised program runs
#   expect restarted PROGRAM       it runs again under another pid than the one killed
#   expect alarm CODE              relayagent received a maintenance alarm of that code
#   expect conflict                the device reports an address conflict (29/19 holds 2)
#   expect br0 GLOB                br0's addresses ("ADDRESS/PREFIX", space-separated) match GLOB
#   expect upgraded                the staged image was written and the device restarted
#   expect file PATH [TEXT]        the device file exists and is not empty (and holds TEXT)
#   expect wifi STATE [SSID]       the daemon's last Wi-Fi report to the panel (connected, ...)
#   expect pc-lease GLOB           the PC at the PC port takes an address matching GLOB by DHCP
#   expect log TEXT                /tmp/Messages holds TEXT
#
# Each expectation takes "within SECONDS" at its end (default: at once). The
# run prints each step with its result and ends non-zero at the first
# expectation or verb that fails.
# shellcheck source=tools/sandbox/verbs.sh
. "$top/tools/sandbox/verbs.sh"

seen=""

# The state must hold for a second: the link monitor's "1" on a link that
# just came up is followed at once by "3" (obtaining).
check_network() {
  local s
  s=$(status_key 19)
  seen="network state $s"
  [ "$s" = "$1" ] || return 1
  sleep 1
  s=$(status_key 19)
  seen="network state $s"
  [ "$s" = "$1" ]
}
check_address() { local a; a=$(status_key 21); seen="address '${a}'"; [[ $a == $1 ]]; }
check_key() { local v; v=$(setting_key "$1" "$2"); seen="$1/$2 is '$v'"; [[ $v == $3 ]]; }
check_ntp() { local s; s=$(status_key 64); seen="29/64 is '$s'"; [ "$s" = 1 ]; }
check_running() { seen="$1 not running"; program_pid "$1" > /dev/null; }
check_restarted() {
  local pid old
  old=$(cat "$run/killed.$1" 2>/dev/null || true)
  pid=$(program_pid "$1" || true)
  seen="$1 pid ${pid:-none} (killed: ${old:-none})"
  [ -n "$pid" ] && [ "$pid" != "$old" ]
}
check_alarm() {
  local codes
  codes=$(alarms | awk '{print $1}' | paste -sd, -)
  seen="alarms received: ${codes:-none}"
  [[ ",$codes," == *",$1,"* ]]
}
check_conflict() { check_network 2; }
check_br0() {
  local a
  a=$(ip -4 -o addr show br0 2>/dev/null | awk '{print $4}' | paste -sd ' ' -)
  seen="br0 has '${a}'"
  [[ $a == $1 ]]
}
check_upgraded() {
  local before boots n
  before=$(cat "$run/upgrade/boots" 2>/dev/null || echo none)
  boots=$(cat "$run/boots")
  seen="boots $boots (before the upgrade: $before), progress $(upgrade_lines | sed 's/^upgrade: //')"
  [ "$before" != none ] && [ "$boots" -gt "$before" ] || return 1
  program_pid taskkeeper > /dev/null || { seen="taskkeeper not running after the restart"; return 1; }
  for n in 2 3; do
    [ -f "$run/upgrade/part$n.bin" ] || continue
    cmp -s -n "$(stat -c %s "$run/upgrade/part$n.bin")" "$run/upgrade/part$n.bin" "$dev/dev/mtd$n" ||
      { seen="mtd$n does not hold the image's partition"; return 1; }
  done
}
check_file() {
  seen="$1 missing or empty"
  [ -s "$dev$1" ] || return 1
  [ $# -eq 1 ] && return 0
  seen="$1 holds no '$2': $(paste -sd'|' "$dev$1" | cut -c1-200)"
  grep -qF -- "$2" "$dev$1"
}
check_wifi() {
  local report
  report=$(wifi_report)
  seen="last Wi-Fi report: ${report:-none}"
  if [ $# -eq 1 ]; then [ "${report%% *}" = "$1" ]; else [ "$report" = "$1 $2" ]; fi
}
check_log() { seen="not in /tmp/Messages"; grep -qF -- "$1" "$dev/tmp/Messages" 2>/dev/null; }

# One DHCP exchange of the PC (it keeps no address).
check_pc-lease() {
  # shellcheck disable=SC2016
  printf '#!/bin/sh\n[ "$1" = bound ] && echo "$ip" > "$PC_LEASE"\nexit 0\n' > "$run/pc-dhcp.sh"
  chmod 755 "$run/pc-dhcp.sh"
  rm -f "$run/pc.lease"
  PC_LEASE=$run/pc.lease in_pc busybox udhcpc -n -q -f -t 2 -T 1 -i pcpeer -s "$run/pc-dhcp.sh" \
    > /dev/null 2>&1 || true
  local a
  a=$(cat "$run/pc.lease" 2>/dev/null || true)
  seen="PC lease '${a:-none}'"
  [[ -n $a && $a == $1 ]]
}

# expect WHAT ARGS... [within SECONDS]
run_expect() {
  local args=("$@") within=0 n=$#
  if [ "$n" -ge 3 ] && [ "${args[n-2]}" = within ]; then
    within=${args[n-1]}
    is_uint "$within" || { echo "bad time: $within"; return 1; }
    args=("${args[@]:0:n-2}")
  fi
  local what=${args[0]:-}
  local want=("${args[@]:1}")
  case "$what:${#want[@]}" in
    network:1|address:1|br0:1|ntp:0|running:1|restarted:1|alarm:1|conflict:0|upgraded:0|log:*) ;;
    key:3) ;;
    wifi:1|wifi:2|pc-lease:1) ;;
    file:*) [[ ${#want[@]} -ge 1 && ${want[0]} == /* && ${want[0]} != *..* ]] || { echo "bad device path"; return 1; }
            [ ${#want[@]} -le 2 ] || want=("${want[0]}" "${want[*]:1}") ;;
    *) echo "unknown expectation"; return 1 ;;
  esac
  [ "$what" = log ] && want=("${want[*]}")
  local deadline=$(( $(date +%s) + within ))
  while :; do
    "check_$what" "${want[@]}" && return 0
    [ "$(date +%s)" -lt "$deadline" ] || break
    sleep 0.5
  done
  echo "$seen"
  return 1
}

run_scenario() {
  local file=$1 line number=0 started out rc
  started=$(date +%s)
  echo "scenario $(basename "$file")"
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line=${line%%#*}
    read -r -a words <<< "$line"
    [ ${#words[@]} -gt 0 ] || continue
    printf '  [%3ds] %-44s ' $(( $(date +%s) - started )) "${words[*]}"
    case "${words[0]}" in
      expect) if out=$(run_expect "${words[@]:1}" 2>&1); then rc=0; else rc=1; fi ;;
      wait) if is_uint "${words[1]:-}"; then sleep "${words[1]}"; rc=0; out=""; else rc=1; out="usage: wait SECONDS"; fi ;;
      *) if out=$( (run_verb "${words[@]}") 2>&1); then rc=0; else rc=1; fi ;;
    esac
    if [ $rc -eq 0 ]; then
      echo "ok${out:+  ($(tail -n 1 <<< "$out"))}"
    else
      echo "FAILED: $(tail -n 1 <<< "$out")"
      echo "  at line $number of $file; the device then:"
      show_view | sed 's/^/    /'
      return 1
    fi
  done < "$file"
  echo "scenario $(basename "$file"): all steps passed in $(( $(date +%s) - started ))s"
}
