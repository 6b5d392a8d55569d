#!/bin/sh
# Remakes the TIFF fixtures with programs other than the editor: ImageMagick
# writes most variants, libtiff's tiffcp the tiled one. Each file's reference
# PNG is ImageMagick's own decoding of that TIFF (first page, 8 bits).
# Run from this folder; needs python3, ImageMagick 6 and libtiff-tools.
set -eu

# A 24 x 16 pattern: colour ramps, an alpha ramp and fully transparent and
# fully opaque cells, as PAM (ImageMagick reads it without extra libraries).
python3 - <<'PY'
w, h = 24, 16
rows = []
for y in range(h):
    for x in range(w):
        r = (x * 255) // (w - 1)
        g = (y * 255) // (h - 1)
        b = ((x + y) * 37) % 256
        a = 0 if (x < 4 and y < 4) else 255 if x >= 16 else (x * 16 + y * 5) % 256
        rows.append(bytes((r, g, b, a)))
hdr = f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode()
open("pattern.pam", "wb").write(hdr + b"".join(rows))
PY

IM="convert -quiet"
$IM pattern.pam -alpha off -compress None   rgb8_none.tif
$IM pattern.pam -alpha off -compress LZW    rgb8_lzw.tif
$IM pattern.pam -alpha off -compress Zip    rgb8_deflate.tif
$IM pattern.pam -alpha off -compress RLE    rgb8_packbits.tif
$IM pattern.pam -alpha off -compress JPEG -quality 95 rgb8_jpeg.tif
$IM pattern.pam -alpha off -depth 16 -compress LZW rgb16_lzw.tif
$IM pattern.pam -alpha off -endian MSB -compress LZW rgb8_bigendian.tif
$IM pattern.pam -alpha off -colorspace Gray -type Grayscale -compress Zip grey8_deflate.tif
$IM pattern.pam -alpha off -colorspace Gray -type Grayscale -depth 16 -compress None grey16_none.tif
$IM pattern.pam -alpha off -type Palette -colors 64 -compress LZW palette8_lzw.tif
$IM pattern.pam -alpha off -monochrome -compress Group4 bilevel_g4.tif
$IM pattern.pam -define tiff:alpha=unassociated -compress LZW rgba8_unassociated.tif
$IM pattern.pam -define tiff:alpha=associated -compress Zip rgba8_associated.tif
$IM pattern.pam -define tiff:alpha=unassociated -depth 16 -compress LZW rgba16_unassociated.tif
$IM pattern.pam -alpha off -colorspace CMYK -compress LZW cmyk8_lzw.tif
tiffcp -t -w 16 -l 16 -c lzw rgb8_none.tif rgb8_tiled_lzw.tif
tiffcp -c jpeg:95 -r 16 rgb8_none.tif ycbcr_jpeg.tif
tiffcp -t -w 16 -l 16 -c zip rgba8_unassociated.tif rgba8_tiled_deflate.tif
$IM pattern.pam -alpha off -flop pattern.pam -alpha off -compress LZW multipage.tif

for f in *.tif; do
  $IM "$f[0]" -depth 8 "${f%.tif}.png"
done
rm -f pattern.pam
