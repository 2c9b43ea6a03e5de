# Pieces of the device sandbox; sourced by inside.sh.

# Programs of the device that are ours; the others are the stand-in.
own_programs="taskkeeper linkwarden"
standin_programs="mediacore lighttpd sip webgate.fcgi prefsd relayagent panelapp beacond
                  remote_syslog benchcheck knx"
lan_peer_ip=10.77.0.1
ap_peer_ip=10.88.0.1
# The programs that taskkeeper supervises, as the view lists them.
supervised_programs="mediacore linkwarden lighttpd sip webgate.fcgi prefsd relayagent panelapp beacond
                     syslogd remote_syslog knx"

dev=$state/device      # the device's own folders: /app, /config, /data, /tmp, /var
rootfs=$state/rootfs   # what the device's programs see as /
peer=$state/peer       # the LAN peer's files (DHCP and NTP server)
ap=$state/ap           # the Wi-Fi access point's files (its DHCP server)
run=$state/run         # the running sandbox: process ids, boots, marks of the verbs

make_device_tree() {
  rm -rf "$state"
  mkdir -p "$dev"/{app/bin,app/scripts,app/config/web,app/lib,config,data,tmp,var/ipc,var/run,var/log,var/lib} \
           "$dev"/{dev,etc,proc/misc_zu0} "$rootfs" "$peer" "$ap" "$run"
  for p in $own_programs upgrader; do
    ln -s "$(build_program "$p")" "$dev/app/bin/$p"
  done
  local standin
  standin=$(build_program tk_standin)
  for p in $standin_programs; do ln -s "$standin" "$dev/app/bin/$p"; done
  # The Wi-Fi agent, as wpa.sh starts it; under the device root it keeps
  # its log /var/log/wifi_agent.
  printf '#!/bin/sh\nDEVICE_ROOT=/devroot exec %s\n' "$(build_program wifi_agent)" > "$dev/app/bin/wifi_agent"
  chmod 755 "$dev/app/bin/wifi_agent"
  install -m 755 "$top"/standins/wifiagent/scripts/{wpa.sh,wifi_nat.sh} "$dev/app/scripts/"
  make_flash
}

build_program() { find "$build" -name "$1" -type f -perm -u+x | head -n 1; }

# What the upgrader finds on the device: two flash partitions with their
# block devices, the board's ids, the installed versions, the kill script.
make_flash() {
  local n
  for n in 2 3; do
    head -c $((8 * 131072)) /dev/zero | tr '\0' '\132' > "$dev/dev/mtd$n"
    : > "$dev/dev/mtdblock$n"
  done
  printf 'version=3\n' > "$dev/proc/misc_zu0/hwid"
  printf '0' > "$dev/proc/misc_zu0/mcu_ver"
  printf '[Version]\nRomVersion=1.0.0.1\nMtd2Version=1.0.0.1\nMtd3Version=1.0.0.1\n' > "$dev/app/version.conf"
  cat > "$dev/app/scripts/killapps.sh" <<'SCRIPT'
#!/bin/sh
# Stops the device's programs for an upgrade (taskkeeper first, so that it
# restarts nothing); the UI server and syslogd stay.
echo killapps >> /var/log/killed
killall -q taskkeeper
sleep 1
killall -q -9 mediacore linkwarden lighttpd sip webgate.fcgi prefsd relayagent panelapp \
  beacond remote_syslog knx udhcpc
exit 0
SCRIPT
  chmod 755 "$dev/app/scripts/killapps.sh"
}

# The device's root: the host's programs and libraries read-only, the
# device's folders from $dev, its own /dev, /proc and /sys.
make_rootfs() {
  mkdir -p "$rootfs"/{usr,etc,dev,proc,sys,run,app,config,data,tmp,var,sandbox/bin}
  for l in bin sbin lib lib64; do
    if [ -L "/$l" ]; then ln -s "$(readlink "/$l")" "$rootfs/$l"; else mkdir -p "$rootfs/$l"; mount --bind "/$l" "$rootfs/$l"; fi
  done
  mount --bind /usr "$rootfs/usr" && mount -o remount,bind,ro "$rootfs/usr"
  # A copy of the host's /etc: the device writes its resolver file there.
  cp -a /etc/. "$rootfs/etc/" 2>/dev/null || true
  rm -f "$rootfs/etc/resolv.conf" && : > "$rootfs/etc/resolv.conf"
  for d in app config data tmp var; do mount --bind "$dev/$d" "$rootfs/$d"; done
  # The device root of the programs that need one (upgrader, UI server): the
  # same folders, plus the simulated flash and the board's misc files.
  mkdir -p "$rootfs/devroot" && mount --bind "$dev" "$rootfs/devroot"
  mount -t tmpfs -o mode=755 devfs "$rootfs/dev"
  for n in null zero random urandom tty full; do
    touch "$rootfs/dev/$n" && mount --bind "/dev/$n" "$rootfs/dev/$n"
  done
  mkdir -p "$rootfs/dev/shm" "$rootfs/dev/pts"
  mount -t tmpfs shm "$rootfs/dev/shm"
  mount -t proc proc "$rootfs/proc"
  mount -t sysfs sysfs "$rootfs/sys"
  mount -t tmpfs run "$rootfs/run"
  # The build tree stays where it is, so the programs find their libraries.
  mkdir -p "$rootfs$top" && mount --bind "$top" "$rootfs$top"
  case "$build/" in
    "$top"/*) ;;
    *) mkdir -p "$rootfs$build" && mount --bind "$build" "$rootfs$build" ;;
  esac
  # BusyBox applets that the device has under these names.
  ln -s /usr/bin/busybox "$rootfs/sandbox/bin/killall"
  cp "$top/tools/sandbox/syslogd" "$rootfs/sandbox/bin/syslogd"
}

# A host beside the device: a network namespace of its own holding the
# other end of a veth. new_side NAME DEVICE-END SIDE-END [ADDRESS/PREFIX]
# sets side_pid (also in $run/NAME.pid).
new_side() {
  ip link add "$2" type veth peer name "$3"
  unshare --net sleep infinity &
  side_pid=$!
  echo "$side_pid" > "$run/$1.pid"
  sleep 0.2
  ip link set "$3" netns "$side_pid"
  nsenter -t "$side_pid" -n ip link set lo up
  [ -z "${4:-}" ] || nsenter -t "$side_pid" -n ip addr add "$4" dev "$3"
  nsenter -t "$side_pid" -n ip link set "$3" up
}

# br0 with eth0 on the device; the other end of eth0 in the peer's own
# namespace, where dnsmasq (DHCP) and chronyd (NTP, never setting a clock) serve.
make_lan() {
  ip link set lo up
  ip link add br0 type bridge
  new_side peer eth0 lanpeer "$lan_peer_ip/24"
  peer_pid=$side_pid
  ip link set eth0 master br0
  ip link set eth0 up
  ip link set br0 up
  # The provisioning server's address, until `ctl.sh dhcp options` says otherwise.
  printf 'dhcp-option=43,http://%s/provisioning\n' "$lan_peer_ip" > "$peer/dhcp.options"
  start_dhcp_server
  mkdir -m 700 "$peer/chrony"
  cat > "$peer/chrony.conf" <<CONF
local stratum 8
allow 10.77.0.0/24
bindaddress $lan_peer_ip
port 123
cmdport 0
bindcmdaddress $peer/chrony/chronyd.sock
pidfile $peer/chronyd.pid
driftfile $peer/chrony.drift
CONF
  in_peer chronyd -x -d -u root -f "$peer/chrony.conf" > "$peer/chronyd.log" 2>&1 &
}

# Wi-Fi: wlan0 on the device, its other end at an access point with a DHCP
# server of its own (any SSID and key reach it; the agent stand-in
# "associates"). The PC port eth1 in br0, its other end a PC whose cable is
# out until `ctl.sh cable pc in` (a PC port with a link keeps the wired link up).
make_wifi() {
  new_side ap wlan0 appeer "$ap_peer_ip/24"
  ip link set wlan0 up
  serve_dhcp "$side_pid" appeer 10.88.0.50,10.88.0.150 "$ap_peer_ip" "$ap"
  new_side pc eth1 pcpeer
  nsenter -t "$side_pid" -n ip link set pcpeer down
  ip link set eth1 master br0
  ip link set eth1 up
}

# dnsmasq in a side's namespace:
#   serve_dhcp PID INTERFACE FIRST,LAST ROUTER DIR [DNSMASQ-ARG...]
serve_dhcp() {
  local pid=$1 ifname=$2 range=$3 router=$4 dir=$5
  shift 5
  nsenter -t "$pid" -n dnsmasq --keep-in-foreground --conf-file=/dev/null --port=0 --interface="$ifname" \
    --bind-interfaces --dhcp-range="$range",255.255.255.0,2m \
    --dhcp-option=3,"$router" --dhcp-option=6,"$router" \
    --dhcp-leasefile="$dir/leases" --pid-file="$dir/dnsmasq.pid" \
    --log-facility="$dir/dnsmasq.log" --user=root "$@" \
    < /dev/null > "$dir/dnsmasq.out" 2>&1 &
  sleep 0.3
}

# dnsmasq on the peer, with the extra options of $peer/dhcp.options (lines
# of a dnsmasq configuration file, where a quoted value is sent as text).
start_dhcp_server() {
  serve_dhcp "$peer_pid" lanpeer 10.77.0.50,10.77.0.150 "$lan_peer_ip" "$peer" --conf-file="$peer/dhcp.options"
}

stop_dhcp_server() {
  local pid
  pid=$(cat "$peer/dnsmasq.pid" 2>/dev/null || true)
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  local i
  for i in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  rm -f "$peer/dnsmasq.pid"
}

in_peer() { nsenter -t "$peer_pid" -n "$@"; }

in_pc() { nsenter -t "$(cat "$run/pc.pid")" -n "$@"; }

in_device() {
  chroot "$rootfs" env -i PATH=/sandbox/bin:/usr/sbin:/usr/bin DEVICE_SANDBOX=1 DEVICE_VIRTUAL_CLOCK=1 \
    HOME=/ TERM="${TERM:-dumb}" "$@"
}

# The same, for the programs that keep their device files under a root.
in_device_root() { in_device env DEVICE_ROOT=/devroot "$@"; }

# The view and the checks read keys every second: inside.sh finds cfgtool
# once (cfgtool_path), a verb looks for it itself.
cfgtool_bin() { echo "${cfgtool_path:-$(build_program cfgtool)}"; }

seed_settings() {
  local cfg
  cfg=$(cfgtool_bin)
  in_device "$cfg" set 5 0 0        # LAN by DHCP
  in_device "$cfg" set 9 9 1        # automatic time (NTP)
  in_device "$cfg" set 9 14 "$lan_peer_ip"
  in_device "$cfg" set 9 12 "GMT+1:00"
  in_device "$cfg" set 29 16 "02:00:00:00:00:01"
  in_device "$cfg" save 5
  in_device "$cfg" save 9
}

# A boot: a fresh /tmp and /var/run, the boot environment dump, the UI
# server, then taskkeeper as the board's start scripts would.
boot_device() {
  find "$dev/tmp" "$dev/var/run" "$dev/var/ipc" -mindepth 1 -delete 2>/dev/null || true
  printf 'mtd2 0x0,0x100000\nmtd3 0x100000,0x200000\n' > "$dev/tmp/env.conf"
  in_device_root "$(build_program ui_server)" > "$state/ui_server.out" 2>&1 &
  # The provisioning agent is no program of taskkeeper's table.
  in_device "$(build_program provagent)" > "$state/provagent.out" 2>&1 &
  in_device /app/bin/taskkeeper > "$state/taskkeeper.out" 2>&1 &
}

# Every process that runs in the device's root, youngest last.
device_pids() {
  local p
  for p in /proc/[0-9]*; do
    if [ "$(readlink "$p/root" 2>/dev/null)" = "$rootfs" ]; then echo "${p#/proc/}"; fi
  done | sort -n
}

# A restart of the device: every program of it ends, then it boots again.
restart_device() {
  local pids
  pids=$(device_pids)
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
  sleep 0.5
  echo $(( $(cat "$run/boots") + 1 )) > "$run/boots"
  boot_device
}


# A restart recorded by the device (upgrader) restarts it, as a boot would.
watch_restarts() {
  local seen=0 now
  while sleep 0.5; do
    now=0
    [ -f "$dev/var/log/reboot" ] && now=$(wc -l < "$dev/var/log/reboot")
    if [ "$now" -gt "$seen" ]; then
      seen=$now
      restart_device
    fi
  done
}

is_supervised() { [[ " $(echo $supervised_programs) " == *" $1 "* ]]; }

# The oldest process of a supervised program in the device's root.
program_pid() {
  local pid
  for pid in $(pgrep -f "(^|/)$1( |\$)" || true); do
    if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$rootfs" ]; then echo "$pid"; return 0; fi
  done
  return 1
}
