# Pieces of the device sandbox; sourced by inside.sh.

# Programs of the device that are ours; the others are the stand-in.
own_programs="taskkeeper linkwarden"
standin_programs="mediacore lighttpd sip webgate.fcgi prefsd relayagent panelapp beacond
                  remote_syslog benchcheck knx"
lan_peer_ip=10.77.0.1

make_device_tree() {
  rm -rf "$state"
  mkdir -p "$dev"/{app/bin,app/scripts,app/config/web,app/lib,config,data,tmp,var/ipc,var/run,var/log} \
           "$rootfs" "$peer"
  for p in $own_programs; do
    ln -s "$(find "$build" -name "$p" -type f -perm -u+x | head -n 1)" "$dev/app/bin/$p"
  done
  local standin
  standin=$(find "$build" -name tk_standin -type f -perm -u+x | head -n 1)
  for p in $standin_programs; do ln -s "$standin" "$dev/app/bin/$p"; done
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

# br0 with eth0 on the device; the other end of eth0 in the peer's own
# namespace, where dnsmasq (DHCP) and chronyd (NTP, never setting a clock) serve.
make_lan() {
  ip link set lo up
  ip link add br0 type bridge
  ip link add eth0 type veth peer name lanpeer
  ip link set eth0 master br0
  ip link set eth0 up
  ip link set br0 up
  unshare --net sleep infinity &
  peer_pid=$!
  sleep 0.2
  ip link set lanpeer netns "$peer_pid"
  in_peer ip link set lo up
  in_peer ip addr add "$lan_peer_ip/24" dev lanpeer
  in_peer ip link set lanpeer up
  in_peer dnsmasq --keep-in-foreground --conf-file=/dev/null --port=0 --interface=lanpeer \
    --bind-interfaces --dhcp-range=10.77.0.50,10.77.0.150,255.255.255.0,2m \
    --dhcp-option=3,$lan_peer_ip --dhcp-option=6,$lan_peer_ip \
    --dhcp-option=43,http://$lan_peer_ip/provisioning \
    --dhcp-leasefile="$peer/leases" --pid-file="$peer/dnsmasq.pid" \
    --log-facility="$peer/dnsmasq.log" --user=root &
  cat > "$peer/chrony.conf" <<CONF
local stratum 8
allow 10.77.0.0/24
bindaddress $lan_peer_ip
port 123
cmdport 0
pidfile $peer/chronyd.pid
driftfile $peer/chrony.drift
CONF
  in_peer chronyd -x -d -f "$peer/chrony.conf" > "$peer/chronyd.log" 2>&1 &
}

in_peer() { nsenter -t "$peer_pid" -n "$@"; }

in_device() {
  chroot "$rootfs" env -i PATH=/sandbox/bin:/usr/sbin:/usr/bin DEVICE_SANDBOX=1 HOME=/ \
    TERM="${TERM:-dumb}" "$@"
}

cfgtool_bin() { find "$build" -name cfgtool -type f -perm -u+x | head -n 1; }

seed_settings() {
  local cfg
  cfg=$(cfgtool_bin)
  in_device "$cfg" set 5 0 0        # LAN by DHCP
  in_device "$cfg" set 9 14 "$lan_peer_ip"
  in_device "$cfg" set 9 12 "GMT+1:00"
  in_device "$cfg" set 29 16 "02:00:00:00:00:01"
  in_device "$cfg" save 5
  in_device "$cfg" save 9
}

start_device() {
  # The provisioning agent is no program of taskkeeper's table.
  in_device "$(find "$build" -name provagent -type f -perm -u+x | head -n 1)" > "$state/provagent.out" 2>&1 &
  in_device /app/bin/taskkeeper > "$state/taskkeeper.out" 2>&1 &
}

status_key() { DEVICE_ROOT=$dev "$(cfgtool_bin)" get 29 "$1" 2>/dev/null || true; }

declare -A last_pid restarts
show_view() {
  local names=(mediacore linkwarden lighttpd sip prefsd relayagent panelapp beacond syslogd
               remote_syslog knx)
  printf 'network state %s   address %s   mask %s   gateway %s   dns %s\n\n' \
    "$(status_key 19)" "$(status_key 21)" "$(status_key 22)" "$(status_key 23)" "$(status_key 24)"
  printf '%-14s %8s %9s\n' program pid restarts
  printf '%-14s %8s %9s\n' taskkeeper "$(pgrep -o -x taskkeeper || echo -)" -
  for n in "${names[@]}"; do
    local pid
    pid=$(pgrep -o -f "(^|/)$n( |\$)" || true)
    if [ -n "$pid" ] && [ -n "${last_pid[$n]:-}" ] && [ "$pid" != "${last_pid[$n]}" ]; then
      restarts[$n]=$(( ${restarts[$n]:-0} + 1 ))
    fi
    [ -n "$pid" ] && last_pid[$n]=$pid
    printf '%-14s %8s %9s\n' "$n" "${pid:--}" "${restarts[$n]:-0}"
  done
  printf '\nlog (/tmp/Messages):\n'
  tail -n 14 "$dev/tmp/Messages" 2>/dev/null | cut -c1-160 || true
}
