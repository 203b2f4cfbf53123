#!/usr/bin/env bash
# Installs the Debian packages the Windows lane needs (the cross compiler, the binutils,
# Wine, the source-package tools, pybind11's headers, the archive's keys that the
# emulated Arm64 Wine's private apt configuration checks against) and the deb-src entry that
# `apt-get source` reads: the machine's own Debian entry again as deb-src, from the deb822
# sources.list.d/debian.sources or else from the `deb` lines of the classic sources.list.
# Safe to run again.
#   TARVELLE_APT_ETC   read and write the entries here, not in /etc/apt (tests)
set -euo pipefail
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo

etc=${TARVELLE_APT_ETC:-/etc/apt}
updated=no
if ! grep -rqs '^Types:.*deb-src' "$etc/sources.list.d/" &&
   ! grep -qs '^[[:space:]]*deb-src[[:space:]]' "$etc/sources.list" "$etc"/sources.list.d/*.list; then
  if [ -f "$etc/sources.list.d/debian.sources" ]; then
    sed 's/^Types:.*/Types: deb-src/' "$etc/sources.list.d/debian.sources" |
      $SUDO tee "$etc/sources.list.d/tarvelle-deb-src.sources" >/dev/null
  elif grep -qs '^[[:space:]]*deb[[:space:]]' "$etc/sources.list"; then
    sed -n 's/^\([[:space:]]*\)deb\([[:space:]]\)/\1deb-src\2/p' "$etc/sources.list" |
      $SUDO tee "$etc/sources.list.d/tarvelle-deb-src.list" >/dev/null
  else
    echo "no Debian entry in $etc/sources.list.d/debian.sources or $etc/sources.list" \
         "to derive the deb-src entry from" >&2
    exit 1
  fi
  $SUDO apt-get update -qq
  updated=yes
fi

packages=(clang-19 lld-19 llvm-19 wine wine64 dpkg-dev cmake ninja-build make g++ pkg-config
          python3 googletest pybind11-dev xz-utils file debian-archive-keyring)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  [ "$updated" = yes ] || $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
