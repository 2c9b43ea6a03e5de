# The control verbs of a running sandbox; sourced, after lib.sh, by verb.sh
# (the control command's side inside the namespaces) and by scenario.sh.
# Each verb runs in a process of its own: a fault ends it with one line on
# stderr and a non-zero status.

fail() { echo "$*" >&2; exit 1; }

is_uint() { [[ $1 =~ ^[0-9]{1,6}$ ]]; }

is_ipv4() {
  [[ $1 =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})$ ]] || return 1
  local o
  for o in "${BASH_REMATCH[@]:1}"; do [ "$((10#$o))" -le 255 ] || return 1; done
}

# A host address that another LAN host could hold: not 0.x, loopback,
# multicast or the broadcast address.
is_host_ipv4() {
  is_ipv4 "$1" || return 1
  local first=${1%%.*}
  [ "$first" -ne 0 ] && [ "$first" -ne 127 ] && [ "$first" -lt 224 ]
}

# One line of printable text, as a configuration value may hold.
is_value() { [[ ${#1} -le 255 && $1 != *[[:cntrl:]]* ]]; }

device_cfg() { in_device "$(cfgtool_bin)" "$@"; }

verb_cfg() {
  local op=${1:-}
  case "$op" in
    get) [ $# -eq 3 ] || fail "usage: cfg get SECTION KEY" ;;
    set) [ $# -eq 4 ] || fail "usage: cfg set SECTION KEY VALUE"
         is_value "$4" || fail "cfg: the value must be one line of at most 255 characters" ;;
    save) [ $# -eq 2 ] || fail "usage: cfg save SECTION" ;;
    *) fail "usage: cfg get|set|save SECTION [KEY [VALUE]]" ;;
  esac
  is_uint "$2" || fail "cfg: bad section: $2"
  [ "$op" = save ] || is_uint "$3" || fail "cfg: bad key: $3"
  device_cfg "$@"
}

# The configuration-changed message, as the panel sends it after a change.
verb_announce() {
  [ $# -eq 1 ] && is_uint "$1" || fail "usage: announce SECTION"
  in_device "$(build_program ipcsend)" 2 all 1 "$1" 0
}

# The LAN cable, or with "pc" the cable of the PC at the PC port.
verb_cable() {
  local on=in_peer end=lanpeer
  if [ "${1:-}" = pc ]; then on=in_pc end=pcpeer; shift; fi
  case "${1:-}:$#" in
    out:1) "$on" ip link set "$end" down ;;
    in:1) "$on" ip link set "$end" up ;;
    *) fail "usage: cable [pc] out|in" ;;
  esac
}

verb_kill() {
  [ $# -eq 1 ] || fail "usage: kill PROGRAM"
  is_supervised "$1" || fail "kill: unknown program: $1 (one of: $(echo $supervised_programs))"
  local pid
  pid=$(program_pid "$1") || fail "kill: $1 is not running"
  kill -KILL "$pid"
  echo "$pid" > "$run/killed.$1"
  echo "killed $1 (pid $pid)"
}

# Another host on the LAN takes the address: it answers for it and announces
# it with gratuitous ARP.
verb_claim() {
  [ $# -le 1 ] || fail "usage: claim [ADDRESS]"
  local address=${1:-$(status_key 21)}
  is_host_ipv4 "$address" || fail "claim: bad address: ${address:-(the device has none)}"
  [ "$address" != "$lan_peer_ip" ] || fail "claim: $address is the LAN peer's own address"
  grep -qx "$address" "$run/claimed" 2>/dev/null || {
    in_peer ip addr add "$address/32" dev lanpeer
    echo "$address" >> "$run/claimed"
  }
  in_peer busybox arping -q -U -c 2 -I lanpeer -s "$address" "$address" || true
  echo "claimed $address"
}

# The host gives the address up and shows itself with its own one: the
# device counts its conflict as over only when that host is seen with
# another address.
verb_release() {
  [ $# -eq 0 ] || fail "usage: release"
  local address released=""
  [ -s "$run/claimed" ] || fail "release: no address is claimed"
  while read -r address; do
    in_peer ip addr del "$address/32" dev lanpeer 2>/dev/null || true
    released+="${released:+, }$address"
  done < "$run/claimed"
  rm -f "$run/claimed"
  in_peer busybox arping -q -U -c 2 -I lanpeer -s "$lan_peer_ip" "$lan_peer_ip" || true
  echo "released $released (the LAN host announced $lan_peer_ip)"
}

# The dnsmasq configuration line for CODE=VALUE: option 120 as dnsmasq encodes SIP
# servers, every other one as text, sent whether the device asks or not.
dhcp_option_arg() {
  [[ $1 =~ ^([0-9]{1,3})=([A-Za-z0-9._:/@+-]{1,200})$ ]] || fail "dhcp: bad option: $1 (CODE=VALUE)"
  local code=$((10#${BASH_REMATCH[1]})) value=${BASH_REMATCH[2]}
  [ "$code" -ge 1 ] && [ "$code" -le 254 ] || fail "dhcp: bad option code: $code"
  if [ "$code" -eq 120 ]; then
    echo "dhcp-option-force=120,$value"
  else
    echo "dhcp-option-force=$code,\"$value\""
  fi
}

verb_dhcp() {
  case "${1:-}" in
    off) stop_dhcp_server; echo "DHCP server stopped" ;;
    on) stop_dhcp_server; start_dhcp_server; echo "DHCP server started" ;;
    options)
      shift
      [ $# -ge 1 ] || fail "usage: dhcp options none | CODE=VALUE..."
      local args="" o
      if [ "$*" != none ]; then
        for o in "$@"; do args+="$(dhcp_option_arg "$o")"$'\n'; done
      fi
      printf '%s' "$args" > "$peer/dhcp.options"
      stop_dhcp_server
      start_dhcp_server
      echo "DHCP server restarted with $(grep -c . "$peer/dhcp.options" || true) extra option(s)" ;;
    *) fail "usage: dhcp on|off | dhcp options none | CODE=VALUE..." ;;
  esac
}

has_wifi() { ip link show wlan0 > /dev/null 2>&1; }

# Wi-Fi through the settings that the panel writes: link type 5/9 (1 Wi-Fi
# primary), SSID 5/13, key 5/12 and the pending action 5/14 (0 connect).
# "connect" picks the network and makes Wi-Fi the primary link.
verb_wifi() {
  has_wifi || fail "wifi: this sandbox has no Wi-Fi (no wlan0; the build has no Wi-Fi support)"
  case "${1:-}" in
    on) [ $# -eq 1 ] || fail "usage: wifi on"; device_cfg set 5 9 1 ;;
    off) [ $# -eq 1 ] || fail "usage: wifi off"; device_cfg set 5 9 0 ;;
    connect)
      [ $# -ge 2 ] && [ $# -le 3 ] || fail "usage: wifi connect SSID [KEY]"
      [[ -n $2 && ${#2} -le 32 && $2 != *[[:cntrl:]]* ]] || fail "wifi: bad SSID: $2"
      device_cfg set 5 13 "$2"
      if [ $# -eq 3 ]; then
        [[ ${#3} -le 63 && $3 != *[[:cntrl:]]* ]] || fail "wifi: bad key"
        device_cfg set 5 12 "$3"
      fi
      device_cfg set 5 14 0
      device_cfg set 5 9 1 ;;
    *) fail "usage: wifi on|off | wifi connect SSID [KEY]" ;;
  esac
  device_cfg save 5
  verb_announce 5
}

# A ROM image for this device: partitions 2 and 3 with new contents.
build_rom() {
  local out=$1 n
  mkdir -p "$run/upgrade"
  for n in 2 3; do head -c $((2000 + n * 500)) /dev/urandom > "$run/upgrade/part$n.bin"; done
  "$(build_program romtool)" build "$out" --rom-version 1.0.0.2 --rotate 77 --encrypt \
    --part "2:0:1.0.0.2:$run/upgrade/part2.bin" --part "3:0:1.0.0.2:$run/upgrade/part3.bin" > /dev/null
}

# As a device program does it: the image into the staging segment, then the
# upgrader without an argument.
verb_upgrade() {
  [ $# -le 1 ] || fail "usage: upgrade [ROM]"
  if [ $# -eq 1 ] && ! { [ -f "$1" ] && [ -r "$1" ]; }; then fail "upgrade: no such ROM file: $1"; fi
  rm -rf "$run/upgrade"
  mkdir -p "$run/upgrade"
  if [ $# -eq 1 ]; then
    cp "$1" "$dev/data/upgrade.rom"
  else
    build_rom "$dev/data/upgrade.rom" || fail "upgrade: romtool failed"
  fi
  in_device "$(build_program stage_rom)" /data/upgrade.rom 1 > /dev/null || fail "upgrade: staging failed"
  cat "$run/boots" > "$run/upgrade/boots"
  : > "$dev/var/log/ipc_210"
  # It outlives this verb, as on the device it outlives the program that started it.
  ( trap '' HUP INT; in_device_root /app/bin/upgrader > "$state/upgrader.out" 2>&1 < /dev/null ) &
  echo "upgrade started ($(stat -c %s "$dev/data/upgrade.rom") bytes staged)"
}

# Any IPC message, from the debug id 101.
verb_send() {
  [ $# -ge 4 ] && [ $# -le 5 ] || fail "usage: send TO MSG PARAM1 PARAM2 [HEX]"
  in_device "$(build_program ipcsend)" 101 "$@"
}

# Private memory of taskkeeper or a supervised program: its mappings' private
# pages, clean and dirty.
verb_memory() {
  [ $# -eq 1 ] || fail "usage: memory PROGRAM"
  [ "$1" = taskkeeper ] || is_supervised "$1" ||
    fail "memory: unknown program: $1 (taskkeeper or one of: $(echo $supervised_programs))"
  local pid
  pid=$(program_pid "$1") || fail "memory: $1 is not running"
  awk -v name="$1" -v pid="$pid" '
    $1 == "Private_Clean:" { clean += $2 }
    $1 == "Private_Dirty:" { dirty += $2 }
    END { printf "%s (pid %s): private %d kB (clean %d, dirty %d)\n", name, pid, clean + dirty, clean, dirty }
  ' "/proc/$pid/smaps"
}

verbs_usage() {
  cat >&2 <<'USAGE'
verbs: cfg get|set|save S K [V] | announce S | cable [pc] out|in | kill PROGRAM
       claim [ADDRESS] | release | dhcp on|off | dhcp options none|CODE=VALUE...
       wifi on|off | wifi connect SSID [KEY] | upgrade [ROM] | send TO MSG P1 P2 [HEX]
       memory PROGRAM
USAGE
}

run_verb() {
  local verb=${1:-}
  [ $# -gt 0 ] && shift
  case "$verb" in
    cfg|announce|cable|kill|claim|release|dhcp|wifi|upgrade|send|memory) "verb_$verb" "$@" ;;
    *) verbs_usage; fail "unknown verb: ${verb:-(none)}" ;;
  esac
}
