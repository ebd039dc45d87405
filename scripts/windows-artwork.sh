#!/usr/bin/env bash
# The Windows installer's artwork, made from the logo's drop (assets/kov-logo.svg) into the
# folder given: the icon of the installer, the uninstaller and the list of programs
# (plenth.ico), the picture beside the welcome and finish pages (welcome.bmp) and the one in
# the other pages' header (header.bmp).
#   windows-artwork.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "$1")
mkdir -p "$out"

# the drop and its sprout fill the logo's left 600 x 600 units; the letters start right of them
sed 's/viewBox="[^"]*"/viewBox="0 105 600 600"/' assets/kov-logo.svg > "$out/drop.svg"
# the window's background colour, as the theme has it
window=$(sed -n 's/.*bg { 0xff\([0-9a-fA-F]\{6\}\) }.*/\1/p' source/Theme/Palette.h)

sizes=(16 24 32 48 64 256)
for size in "${sizes[@]}"; do
    rsvg-convert -w "$size" -h "$size" "$out/drop.svg" -o "$out/drop-$size.png"
done
# Windows takes the largest as PNG and the others as bitmaps
icotool -c -o "$out/plenth.ico" $(for s in "${sizes[@]::5}"; do echo "$out/drop-$s.png"; done) -r "$out/drop-256.png"

for size in 40 112; do
    rsvg-convert -w "$size" -h "$size" "$out/drop.svg" -o "$out/drop-$size.png"
done
on_colour() { # COLOUR WxH DROP.png X Y OUT.bmp
    ffmpeg -v error -y -f lavfi -i "color=c=0x$1:s=$2" -i "$3" -filter_complex "overlay=$4:$5" \
           -frames:v 1 -pix_fmt bgr24 "$6"
}
on_colour "$window" 164x314 "$out/drop-112.png" 26 70 "$out/welcome.bmp"
on_colour ffffff 150x57 "$out/drop-40.png" 104 9 "$out/header.bmp"
rm -f "$out"/drop*.png "$out/drop.svg"
