#!/usr/bin/env bash
# The emulated Arm64 Windows the lane runs the aarch64 suites under: Debian trixie's arm64
# Wine (wine64, wine, libwine and what they depend on, recommends left out) run by
# trixie's qemu-user for amd64, whose qemu-aarch64 is static. Every package is fetched
# from the machine's Debian archive with a private apt configuration and extracted into a
# folder of the cache: nothing is installed into the system (the machine's own Wine keeps
# working) and no binfmt handler is needed.
#   arm64-wine.sh CACHE    sets up (once) and prints the folder holding `wine` (runs an
#                          Arm64 Windows program: the lane's emulator) and `wineserver`
#   arm64-wine.sh --lock   rewrites arm64-wine.lock from the archive's current versions
#   TARVELLE_APT_ETC       read the machine's Debian entry from here, not /etc/apt (tests)
#
# The archive is the first URI of the machine's Debian entry: the deb822
# sources.list.d/debian.sources, or else the first `deb` line of the classic sources.list.
#
# Versions: each package at the version arm64-wine.lock pins, its sha256 checked against
# the lock. A suite holds only the current version of a package, so a point release takes
# the pinned one away: such a package is fetched at the suite's current version instead,
# its sha256 checked against the archive's signed index, and one line on standard error
# names it, the pinned version and the one used. The folder is
# <cache>/arm64-wine-<digest of the versions used and the recipe>: the lock's own digest
# while every pin is served. Beside it, arm64-wine-<the lock's digest>.fallback names the
# folder a lock with fallbacks was set up into, so that later runs find it without the
# archive. Set up once; later runs only check that the short interpreter link below is in
# place. Two set-ups at once take turns (flock on <cache>/arm64-wine.flock): the second
# finds the folder done.
#
# What the set-up changes in the extracted files, each for a measured reason:
# - wine64 and wineserver64 get a short ELF interpreter path, a link under /tmp to the
#   extracted ld-linux-aarch64.so.1 (qemu's -L would map / into the extracted root, and
#   Wine would lose its drive Z:);
# - `wine` and `wineserver` beside them are scripts that start them through qemu with
#   argv[0] kept: Wine starts its children through its own argv[0], so they come back
#   through the script;
# - usr/share/wine/wine -> . lets wineserver find its NLS tables from its own folder;
# - the CPU model is neoverse-n1: Wine's assembly entry points have no BTI landing pads
#   though its libraries are marked for BTI, so on a BTI CPU the first call faults;
# - one instruction of the unix ntdll.so: the thread-abort path loads the frame's
#   previous-frame field (0x110) where it means its syscall CFA (0x118), so ending a thread
#   that runs user code (TerminateThread, ExitProcess beside a busy thread) kills the
#   process. The bytes must occur exactly once, or the set-up stops (a fallback Wine
#   whose ntdll.so changed stops there too).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lock=$here/arm64-wine.lock
apt_etc=${TARVELLE_APT_ETC:-/etc/apt}
deb822=$apt_etc/sources.list.d/debian.sources classic=$apt_etc/sources.list
archive=""
[ ! -f "$deb822" ] || archive=$(sed -n '/^URIs:/{s/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p;q}' "$deb822")
[ -n "$archive" ] || [ ! -f "$classic" ] ||
  archive=$(sed -En '/^[[:space:]]*deb[[:space:]]/{s/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/p;q}' "$classic")
[ -n "$archive" ] || { echo "no Debian archive named in $deb822 or $classic" >&2; exit 1; }
suite="$archive trixie main"
roots=(wine64:arm64 wine:arm64 libwine:arm64)
emulator=qemu-user:amd64
ntdll_old=218840f93d0003d1   # ldr x1, [x1, #0x110]; sub x29, x1, #0xc0
ntdll_new=218c40f93d0003d1   # ldr x1, [x1, #0x118]; sub x29, x1, #0xc0

apt_config() {  # apt_config DIR: a private apt state in DIR; sets the array $apt
  local dir=$1
  mkdir -p "$dir/etc/apt/sources.list.d" "$dir/etc/apt/preferences.d" "$dir/state/lists/partial" \
           "$dir/cache/archives/partial"
  echo "deb [arch=arm64,amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $suite" \
    >"$dir/etc/apt/sources.list"
  : >"$dir/state/status"
  apt=(-o Dir::Etc="$dir/etc/apt" -o Dir::State="$dir/state" -o Dir::State::status="$dir/state/status"
       -o Dir::Cache="$dir/cache" -o APT::Architecture=arm64 -o APT::Architectures::=arm64
       -o APT::Architectures::=amd64 -o APT::Install-Recommends=false -o Debug::NoLocking=true
       -o APT::Sandbox::User=root -o Acquire::Check-Valid-Until=false)
  apt-get "${apt[@]}" -qq update
}

if [ "${1:-}" = --lock ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelle-arm64-lock.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  apt_config "$work/apt"
  mapfile -t specs < <(apt-get "${apt[@]}" -s install "${roots[@]}" |
    sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) [^[]*\[\([a-z0-9]*\)\].*/\1:\3=\2/p')
  specs+=("$emulator=$(apt-cache "${apt[@]}" policy "$emulator" | sed -n 's/^ *Candidate: //p')")
  {
    echo "# Debian packages of the emulated Arm64 Wine (arm64-wine.sh), from the machine's Debian archive: trixie main"
    echo "# name:architecture version sha256. Rewrite with: bash scripts/windows/arm64-wine.sh --lock"
    apt-cache "${apt[@]}" show "${specs[@]}" |
      awk '/^Package: /{p=$2} /^Architecture: /{a=$2} /^Version: /{v=$2} /^SHA256: /{print p ":" a, v, $2}' |
      sort
  } >"$lock.new"
  [ "$(grep -vc '^#' "$lock.new")" -eq "${#specs[@]}" ] || { echo "not every package has a record" >&2; exit 1; }
  mv "$lock.new" "$lock"
  echo "$lock: ${#specs[@]} packages" >&2
  exit 0
fi

cache=$1
# Raised whenever this script or elf_patch.py changes what lands in the folder.
recipe=1
digest() { (cat "$1"; echo "recipe $recipe") | sha256sum | cut -c1-16; }  # digest LOCK
lock_dir=$cache/arm64-wine-$(digest "$lock")
pointer=$lock_dir.fallback
# The interpreter path must fit in the 27 bytes the programs have for it.
interp_of() { echo "/tmp/.tvl-$(printf '%s' "$1" | sha256sum | cut -c1-12)"; }  # interp_of DIR

found() {  # found: sets $dir to a complete folder set up from this lock, if there is one
  local name
  if [ -e "$lock_dir/.done" ]; then dir=$lock_dir; return 0; fi
  [ -f "$pointer" ] && read -r name <"$pointer" && [ -e "$cache/$name/.done" ] || return 1
  dir=$cache/$name
  [ ! -f "$dir/fallback" ] || cat "$dir/fallback" >&2
}

setup() {  # setup: fetches, checks, extracts and patches; sets $dir
  local start=$SECONDS jobs=${TARVELLE_JOBS:-$(nproc)} debs_dir=$cache/arm64-wine-debs
  local line name ver sum new i partial r wine_dir final program used=""
  local -a names=() specs=() sums=() checks=() debs=() fallbacks=() missing=()
  local -A index_sha=() latest=()
  mkdir -p "$debs_dir"
  apt_config "$cache/arm64-wine-apt"
  # What the suite serves of each locked package: its signed index's records.
  while read -r line; do names+=("${line%% *}"); done < <(grep -v '^#' "$lock")
  while read -r name ver sum; do
    [ -n "$name" ] || continue
    index_sha["$name $ver"]=$sum
    if [ -z "${latest[$name]:-}" ] || dpkg --compare-versions "$ver" gt "${latest[$name]}"; then
      latest[$name]=$ver
    fi
  done < <(apt-cache "${apt[@]}" show "${names[@]}" 2>/dev/null |
           awk '/^Package: /{p=$2} /^Architecture: /{a=$2} /^Version: /{v=$2} /^SHA256: /{print p ":" a, v, $2}')
  # Each package at its pin while the suite serves it, else at the suite's current version.
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in '#'* | '') used+=$line$'\n'; continue ;; esac
    read -r name ver sum <<<"$line"
    if [ -n "${index_sha["$name $ver"]:-}" ]; then
      checks+=("the lock")
    else
      new=${latest[$name]:-}
      [ -n "$new" ] || { missing+=("$name"); continue; }
      fallbacks+=("arm64 Wine: $name $ver is no longer in the archive; using $new")
      ver=$new sum=${index_sha["$name $new"]}
      checks+=("the archive's index")
      line="$name $ver $sum"
    fi
    used+=$line$'\n'
    specs+=("$name=$ver") sums+=("$sum")
    debs+=("$debs_dir/${name%%:*}_${ver//:/%3a}_${name##*:}.deb")
  done <"$lock"
  [ ${#missing[@]} -eq 0 ] || {
    echo "not in the archive at any version: ${missing[*]}; rewrite the lock" \
         "(bash scripts/windows/arm64-wine.sh --lock) and check the lane again" >&2
    exit 1
  }
  # The folder is named by the versions used: the lock's own name while every pin is served.
  dir=$lock_dir
  if [ ${#fallbacks[@]} -gt 0 ]; then
    printf '%s\n' "${fallbacks[@]}" >&2
    dir=$cache/arm64-wine-$(digest <(printf '%s' "$used"))
  fi
  if [ ! -e "$dir/.done" ]; then
    echo "arm64 Wine: fetching ${#specs[@]} packages" >&2
    (cd "$debs_dir" && apt-get "${apt[@]}" -qq download "${specs[@]}" >/dev/null) || {
      echo "could not fetch the packages from $archive" >&2
      exit 1
    }
    for i in "${!debs[@]}"; do
      [ "$(sha256sum <"${debs[i]}" | cut -d' ' -f1)" = "${sums[i]}" ] ||
        { echo "${debs[i]}: sha256 differs from ${checks[i]}" >&2; exit 1; }
    done
    partial=$dir.partial
    rm -rf "$partial"
    mkdir -p "$partial/root"
    echo "arm64 Wine: extracting" >&2
    printf '%s\0' "${debs[@]}" |
      xargs -0 -n 16 -P "$jobs" sh -c 'for d; do dpkg-deb -x "$d" "$0" || exit 255; done' "$partial/root"

    r=$partial/root
    wine_dir=$r/usr/lib/wine
    for program in wine64 wineserver64; do
      python3 "$here/elf_patch.py" interp "$wine_dir/$program" "$(interp_of "$dir")"
    done
    python3 "$here/elf_patch.py" bytes "$r/usr/lib/aarch64-linux-gnu/wine/aarch64-unix/ntdll.so" \
      "$ntdll_old" "$ntdll_new"
    ln -sfn . "$r/usr/share/wine/wine"
    final=$dir/root
    for program in wine wineserver; do
      cat >"$wine_dir/$program" <<EOF
#!/bin/sh
# Runs the arm64 ${program}64 under qemu (arm64-wine.sh).
export LD_LIBRARY_PATH=$final/usr/lib/aarch64-linux-gnu QEMU_CPU=neoverse-n1
exec $final/usr/bin/qemu-aarch64 -0 "\$0" $final/usr/lib/wine/${program}64 "\$@"
EOF
      chmod +x "$wine_dir/$program"
    done
    [ ${#fallbacks[@]} -eq 0 ] || printf '%s\n' "${fallbacks[@]}" >"$partial/fallback"
    touch "$partial/.done"
    rm -rf "$dir"
    mv "$partial" "$dir"
    echo "arm64 Wine set up in $((SECONDS - start)) s" >&2
  fi
  if [ "$dir" != "$lock_dir" ]; then
    echo "${dir##*/}" >"$pointer.new"
    mv "$pointer.new" "$pointer"
  fi
}

# One set-up at a time per cache (they share the apt state and the downloads); a run that
# waited finds the folder done.
if ! found; then
  mkdir -p "$cache"
  exec {held}>"$cache/arm64-wine.flock"
  flock -n "$held" || { echo "arm64 Wine: waiting for another set-up in $cache" >&2; flock "$held"; }
  found || setup
  exec {held}>&-
fi

interp=$(interp_of "$dir")
loader=$dir/root/usr/lib/aarch64-linux-gnu/ld-linux-aarch64.so.1
# The short interpreter path: made where missing, refused where it names anything else.
if [ -L "$interp" ] || [ -e "$interp" ]; then
  [ -L "$interp" ] && [ "$(readlink "$interp")" = "$loader" ] ||
    { echo "$interp exists and is not the link to $loader" >&2; exit 1; }
else
  ln -s "$loader" "$interp" 2>/dev/null || [ "$(readlink "$interp")" = "$loader" ] ||
    { echo "could not make the link $interp to $loader" >&2; exit 1; }
fi
echo "$dir/root/usr/lib/wine"
