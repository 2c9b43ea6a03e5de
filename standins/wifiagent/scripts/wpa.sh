#!/bin/sh
# Stand-in of /app/scripts/wpa.sh: this machine has no wireless, so in place
# of wpa_supplicant and the agent it starts the Wi-Fi agent stand-in, and
# takes it down with it when it is killed ("killall wpa.sh").
mkdir -p "$DEVICE_ROOT/var/run/wp"
"$DEVICE_ROOT/app/bin/wifi_agent" &
agent=$!
trap 'kill $agent 2>/dev/null; exit 0' TERM INT HUP
wait $agent
