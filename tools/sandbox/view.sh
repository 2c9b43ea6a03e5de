# The live view of the sandbox and the readings it shares with scenarios;
# sourced after lib.sh.

status_key() { DEVICE_ROOT=$dev "$(cfgtool_bin)" get 29 "$1" 2>/dev/null || true; }
setting_key() { DEVICE_ROOT=$dev "$(cfgtool_bin)" get "$1" "$2" 2>/dev/null || true; }

yes_no() { if [ "$1" = 1 ]; then echo yes; else echo no; fi; }

# The device's wall clock: the host's plus the virtual clock's offset (µs).
device_time() {
  local offset
  offset=$(cat "$dev/var/lib/clock" 2>/dev/null || echo 0)
  echo $(( $(date +%s) + offset / 1000000 ))
}

# The LAN's NTP server and when it last answered the device (chronyd's count).
last_ntp_answer() {
  local line ago
  line=$(chronyc -h "$peer/chrony/chronyd.sock" -n clients 2>/dev/null | awk 'NR > 2 && $2 > 0' | head -n 1 || true)
  [ -n "$line" ] || { echo none; return; }
  ago=$(awk '{print $6}' <<< "$line")
  echo "$lan_peer_ip ($ago ago)"
}

# Maintenance alarms as relayagent received them: "code text", oldest first.
alarms() {
  local log=$dev/var/log/standin/relayagent.log
  [ -f "$log" ] || return 0
  sed -n 's/^msg id=0xf10030 .* data=\([0-9a-f]*\)$/\1/p' "$log" | perl -ne '
    chomp; my $b = pack("H*", $_); next if length($b) < 660;
    my $code = unpack("l<", substr($b, 0, 4));
    my ($time) = unpack("Z*", substr($b, 8, 64)); my ($info) = unpack("Z*", substr($b, 148, 512));
    print "$code $time $info\n";'
}

# The last Wi-Fi report that the daemon forwarded to the panel (as the
# panelapp stand-in received it): "STATE SSID", STATE connected, disconnected,
# obtaining or "state=N".
wifi_report() {
  local log=$dev/var/log/standin/panelapp.log
  [ -f "$log" ] || return 0
  sed -n 's/^msg id=0x190004 .* data=\([0-9a-f]*\)$/\1/p' "$log" | tail -n 1 | perl -ne '
    chomp; my $b = pack("H*", $_); exit if length($b) < 196;
    my $s = unpack("l<", substr($b, 0, 4)); my ($ssid) = unpack("Z*", substr($b, 68, 128));
    $ssid =~ s/[[:cntrl:]]/?/g;
    my %name = (0 => "obtaining", 2 => "connected", 3 => "disconnected");
    print(($name{$s} // "state=$s"), " $ssid\n");'
}

wifi_state() {
  if ! ip link show wlan0 > /dev/null 2>&1; then echo "none in this sandbox"; return; fi
  if [ "$(setting_key 5 9)" != 1 ]; then echo "off (wired link primary)"; return; fi
  local addr report
  addr=$(ip -4 -o addr show wlan0 2>/dev/null | awk '{print $4}' | head -n 1 || true)
  report=$(wifi_report)
  if [ -n "$report" ]; then
    printf "primary link, %s '%s', " "${report%% *}" "${report#* }"
  else
    printf "primary link, no report from the agent yet, "
  fi
  echo "wlan0 ${addr:-without address}"
}

network_text() {
  case "$1" in
    0) echo "0 down" ;; 1) echo "1 up" ;; 2) echo "2 ADDRESS CONFLICT" ;; 3) echo "3 obtaining" ;;
    4) echo "4 gateway outside the subnet" ;; 5) echo "5 LINK-LOCAL ADDRESS IN USE" ;; *) echo "${1:--}" ;;
  esac
}

# The upgrade's screens and progress, as the UI server received them.
upgrade_lines() {
  local ui=$dev/var/log/ipc_210 progress screen
  [ -d "$run/upgrade" ] || return 0
  progress=$(awk '$1 == "0x360002" {p = $2} END {print p}' "$ui" 2>/dev/null || true)
  screen=$(awk '$1 == "0x360001" {s = "failure screen id " $2 ", countdown " $3} END {print s}' "$ui" 2>/dev/null || true)
  printf 'upgrade: progress %s%%%s%s\n' "${progress:-0}" "${screen:+, }" "$screen"
}

# State 2 is the conflict of the IP-conflict watch, with the other host's MAC
# as linkwarden logged it; 5 is a link-local address that another host holds.
conflict_text() {
  local mac
  case "$1" in
    2) mac=$(sed -n 's/.*Ip Conflict is detected, Sender Mac is \([0-9A-F:]*\).*/\1/p' \
             "$dev/tmp/Messages" 2>/dev/null | tail -n 1)
       echo "yes${mac:+ (host $mac)}" ;;
    5) echo "link-local address in use" ;;
    *) echo no ;;
  esac
}

declare -A last_pid restarts
show_view() {
  local state19
  state19=$(status_key 19)
  printf 'network %s   address %s   mask %s   gateway %s   dns %s\n' "$(network_text "$state19")" \
    "$(status_key 21)" "$(status_key 22)" "$(status_key 23)" "$(status_key 24)"
  printf 'clock %s   NTP synchronised %s   daylight saving %s   last NTP answer %s\n' \
    "$(date -u -d "@$(device_time)" '+%Y-%m-%d %H:%M:%S')" "$(yes_no "$(status_key 64)")" \
    "$(yes_no "$(status_key 65)")" "$(last_ntp_answer)"
  printf 'address conflict %s%s   boots %s\n' "$(conflict_text "$state19")" \
    "$( [ -s "$run/claimed" ] && printf ' (LAN host holds %s)' "$(paste -sd, "$run/claimed")")" \
    "$(cat "$run/boots" 2>/dev/null || echo 0)"
  printf 'wifi %s\n' "$(wifi_state)"
  upgrade_lines
  printf '\n%-14s %8s %9s\n' program pid restarts
  printf '%-14s %8s %9s\n' taskkeeper "$(program_pid taskkeeper || echo -)" -
  local n pid
  for n in $supervised_programs; do
    pid=$(program_pid "$n" || true)
    if [ -n "$pid" ] && [ -n "${last_pid[$n]:-}" ] && [ "$pid" != "${last_pid[$n]}" ]; then
      restarts[$n]=$(( ${restarts[$n]:-0} + 1 ))
    fi
    [ -n "$pid" ] && last_pid[$n]=$pid
    printf '%-14s %8s %9s\n' "$n" "${pid:--}" "${restarts[$n]:-0}"
  done
  printf '\nmaintenance alarms (last 3):\n'
  alarms | tail -n 3 | while read -r code time info; do
    printf '  %s  %s  %s\n' "$code" "$(date -u -d "@$time" '+%H:%M:%S' 2>/dev/null)" "$info"
  done
  printf '\nlog (/tmp/Messages):\n'
  tail -n 12 "$dev/tmp/Messages" 2>/dev/null | cut -c1-160 || true
}
