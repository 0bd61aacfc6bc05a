#!/usr/bin/env bash
# Prepares the photos the photo-loading and export benches use: twenty 4 to 20 megapixel
# pictures from Debian's wallpaper packages (mate-backgrounds, ukui-wallpapers), thirteen
# baseline JPEGs as packaged and seven of them made progressive without loss (jpegtran), so
# that both kinds of phone photo are there. Nothing is committed; the packages come from
# Debian's archive with `apt-get download`.
#
#   scripts/tools/bench_photos.sh [FOLDER]     # default: build/bench-photos
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build/bench-photos}
if [ -f "$out/.complete" ]; then echo "$out"; exit 0; fi
command -v jpegtran >/dev/null || { echo "bench_photos: jpegtran is missing (apt-get install libjpeg-turbo-progs)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -qq mate-backgrounds ukui-wallpapers >/dev/null)
for deb in "$work"/*.deb; do dpkg -x "$deb" "$work/x"; done
mate=$work/x/usr/share/backgrounds/mate
ukui=$work/x/usr/share/backgrounds

mkdir -p "$out"
baseline=(
  "$mate/abstract/Elephants_5640x3172.jpg" "$mate/abstract/Elephants_3840x2160.jpg"
  "$mate/nature/Aqua.jpg" "$mate/nature/Garden.jpg" "$mate/nature/LadyBird.jpg"
  "$mate/nature/TwoWings.jpg" "$mate/nature/Wood.jpg" "$mate/nature/YellowFlower.jpg"
  "$ukui/2004default.jpg" "$ukui/firstgeneration.jpg" "$ukui/rhythm.jpg" "$ukui/string.jpg"
  "$ukui/the-mouse.jpg"
)
i=0
for photo in "${baseline[@]}"; do
  i=$((i + 1))
  cp "$photo" "$(printf '%s/%02d-baseline-%s' "$out" "$i" "$(basename "$photo")")"
done
for photo in "${baseline[@]:0:7}"; do
  i=$((i + 1))
  jpegtran -copy all -progressive -outfile "$(printf '%s/%02d-progressive-%s' "$out" "$i" "$(basename "$photo")")" "$photo"
done
touch "$out/.complete"
echo "$out"
