#!/usr/bin/env bash
# Builds the arm64 sysroot that cmake/aarch64-linux-gnu.cmake compiles against and that qemu
# loads the arm64 libraries from: the packages of scripts/packages/arm64/sysroot.txt and all
# they depend on, downloaded with apt into a private apt state and unpacked with dpkg-deb.
# Nothing is installed into the system (an arm64 -dev package installed beside its amd64
# twin can force the amd64 one out), and the system's dpkg architectures stay as they are.
#
#   scripts/tools/arm64_sysroot.sh FOLDER    # the sysroot in FOLDER/root, apt's state in FOLDER/apt
#
# FOLDER must lie outside the CMake build folder: CMake hands the compiler a sysroot inside it
# by a relative path while it probes the compiler, and then misses the sysroot's include
# folders as the compiler's own. Re-running with an unchanged package list does nothing; a
# changed list rebuilds the sysroot.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
folder=$(realpath -m "$1")
sysroot="$folder/root"
state="$folder/apt"
list="$here/packages/arm64/sysroot.txt"
stamp="$sysroot/.packages"

mapfile -t wanted < <(sed -e 's/#.*//' "$list" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${wanted[*]}" ]; then exit 0; fi

# apt with its own lists, cache and an empty dpkg status, seeing arm64 only, from the archive
# the system's sources name: it resolves the whole dependency closure as for a new arm64
# machine and downloads it, installing nothing.
mkdir -p "$state"/{lists/partial,archives/partial}
: >"$state/status"
apt_options=(
  -o "Dir::State::Lists=$state/lists" -o "Dir::State::status=$state/status"
  -o "Dir::Cache=$state" -o "Dir::Cache::archives=$state/archives"
  -o "APT::Architecture=arm64" -o "APT::Architectures::=arm64"
  -o "APT::Install-Recommends=false" -o "Debug::NoLocking=true"
)
echo "arm64 sysroot: resolving ${#wanted[@]} packages and their dependencies"
apt-get "${apt_options[@]}" update -qq
# Only what this list needs now: no package of an older list or an older version.
rm -f "$state"/archives/*.deb
apt-get "${apt_options[@]}" install -y -qq --download-only "${wanted[@]}" >/dev/null

rm -rf "$sysroot"
mkdir -p "$sysroot"
for deb in "$state"/archives/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done

# Debian 12 keeps /lib, /bin and /sbin as links into /usr; packages still ship some files
# under the old paths, so merge them as the installed system would have them.
for folder in lib bin sbin; do
  if [ -d "$sysroot/$folder" ] && [ ! -L "$sysroot/$folder" ]; then
    mkdir -p "$sysroot/usr/$folder"
    cp -a "$sysroot/$folder/." "$sysroot/usr/$folder/"
    rm -rf "${sysroot:?}/$folder"
  fi
  ln -sfn "usr/$folder" "$sysroot/$folder"
done

# Absolute links (libfoo.so -> /usr/lib/aarch64-linux-gnu/libfoo.so.1) would point at the
# amd64 system; make them relative so they stay inside the sysroot.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
done < <(find "$sysroot" -type l -lname '/*' -print0)

# The font cache, made once here rather than by each emulated process that starts fontconfig
# (the cache layout is the same on both CPUs: 64-bit little-endian).
fc-cache --sysroot "$sysroot" --force >/dev/null

echo "${wanted[*]}" >"$stamp"
echo "arm64 sysroot: $(find "$state/archives" -name '*.deb' | wc -l) packages in $sysroot"
