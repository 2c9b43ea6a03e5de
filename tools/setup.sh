#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine (only what
# is missing), and lets armhf programs start other armhf programs under qemu.
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev
          libbenchmark-dev g++-arm-linux-gnueabihf qemu-user qemu-user-binfmt
          iproute2 procps busybox udhcpc dnsmasq-base chrony openssl)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd apt-get update -qq
  # Services that come with a package (chrony) must not start on this
  # machine: tests run their own servers inside namespaces.
  policy=/usr/sbin/policy-rc.d
  made_policy=0
  if [ ! -e $policy ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo_cmd tee $policy >/dev/null
    $sudo_cmd chmod +x $policy
    made_policy=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
  [ $made_policy -eq 0 ] || $sudo_cmd rm -f $policy
fi

# Tests of the armhf build run under qemu-arm; programs they start are armhf
# too, so the kernel must hand those to qemu as well.
binfmt=/proc/sys/fs/binfmt_misc
if [ "$(id -u)" -eq 0 ] && [ -f /usr/lib/binfmt.d/qemu-arm.conf ]; then
  [ -e $binfmt/register ] || mount -t binfmt_misc binfmt_misc $binfmt 2>/dev/null || true
  if [ -e $binfmt/register ] && [ ! -e $binfmt/qemu-arm ]; then
    cat /usr/lib/binfmt.d/qemu-arm.conf > $binfmt/register 2>/dev/null || true
  fi
fi
