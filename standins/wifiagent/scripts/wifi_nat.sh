#!/bin/sh
# Stand-in of /app/scripts/wifi_nat.sh (router mode): appends its argument to
# /var/log/wifi_nat under the device root. Inside a sandbox's own namespaces
# (DEVICE_SANDBOX=1) "start" also serves DHCP on the wired side (dnsmasq on
# $WIFI_NAT_IF, default br0, as 10.0.0.1/24) and forwards to wlan0; "stop"
# ends that server again.
state="$DEVICE_ROOT/var/run/wifi_nat"
lan="${WIFI_NAT_IF:-br0}"
mkdir -p "$DEVICE_ROOT/var/log" "$state"
echo "$1" >> "$DEVICE_ROOT/var/log/wifi_nat"
[ "$DEVICE_SANDBOX" = 1 ] || exit 0

stop_server() {
  if [ -f "$state/dnsmasq.pid" ]; then
    kill "$(cat "$state/dnsmasq.pid")" 2>/dev/null
    rm -f "$state/dnsmasq.pid"
  fi
  ip addr del 10.0.0.1/24 dev "$lan" 2>/dev/null
}

case "$1" in
  start)
    stop_server
    ip addr add 10.0.0.1/24 dev "$lan" || exit 1
    echo 1 > /proc/sys/net/ipv4/ip_forward 2>/dev/null
    dnsmasq --conf-file=/dev/null --port=0 --no-hosts --no-resolv --no-ping --user=root --group=root \
      --interface="$lan" --bind-interfaces --except-interface=lo \
      --dhcp-range=10.0.0.50,10.0.0.150,255.255.255.0,2m --dhcp-option=3,10.0.0.1 \
      --dhcp-leasefile="$state/dnsmasq.leases" --pid-file="$state/dnsmasq.pid" \
      --log-facility="$state/dnsmasq.log" --log-dhcp
    ;;
  stop)
    stop_server
    ;;
esac
exit 0
