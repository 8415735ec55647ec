#!/usr/bin/env python3
"""make-icons.py ICON.ico OUT_DIR NAME SIZE... - the menu icons of the hicolor theme.

Writes OUT_DIR/<size>x<size>/apps/NAME.png for each size from the largest picture in the icon
file, each pixel the area-weighted mean of the source pixels it covers (alpha-weighted colour),
so no tool beyond Python is needed. Takes the icon's 24 and 32 bit pictures, stored as bitmaps
or as PNG (8 bits a channel, not interlaced).
"""
import struct
import sys
import zlib
from pathlib import Path


def fail(message):
    sys.exit(f"make-icons.py: {message}")


def read_bitmap(data, width, height):
    header_size, _, double_height, _, bits = struct.unpack_from("<IiiHH", data, 0)
    if bits not in (24, 32):
        fail(f"a {bits}-bit picture is not taken, only 24 and 32 bits")
    row = ((width * bits + 31) // 32) * 4
    mask_row = ((width + 31) // 32) * 4
    pixels_at = header_size
    mask_at = pixels_at + row * height
    rgba = []
    for y in range(height):
        source_y = height - 1 - y  # bottom-up
        for x in range(width):
            at = pixels_at + source_y * row + x * bits // 8
            b, g, r = data[at], data[at + 1], data[at + 2]
            if bits == 32:
                a = data[at + 3]
            else:
                masked = data[mask_at + source_y * mask_row + x // 8] >> (7 - x % 8) & 1
                a = 0 if masked else 255
            rgba.append((r, g, b, a))
    return rgba


def read_png(data):
    at = 8
    idat = b""
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace:
        fail("a PNG picture in the icon must be 8-bit RGB or RGBA, not interlaced")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rgba = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                best = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                line[i] = (line[i] + best) & 255
        for x in range(width):
            pixel = line[x * channels:(x + 1) * channels]
            rgba.append(tuple(pixel) if channels == 4 else (*pixel, 255))
        previous = line
    return width, height, rgba


def read_icon(path):
    data = Path(path).read_bytes()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        fail(f"{path} is not an icon file")
    entries = []
    for i in range(count):
        w, h, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append((w or 256, h or 256, data[offset:offset + size]))
    width, height, picture = max(entries, key=lambda e: e[0] * e[1])
    if picture.startswith(b"\x89PNG"):
        return read_png(picture)
    return width, height, read_bitmap(picture, width, height)


def resample(width, height, rgba, size):
    out = []
    for ty in range(size):
        y0, y1 = ty * height / size, (ty + 1) * height / size
        for tx in range(size):
            x0, x1 = tx * width / size, (tx + 1) * width / size
            sums = [0.0, 0.0, 0.0, 0.0]
            area = 0.0
            for sy in range(int(y0), min(height, int(y1) + 1)):
                hy = min(y1, sy + 1) - max(y0, sy)
                if hy <= 0:
                    continue
                for sx in range(int(x0), min(width, int(x1) + 1)):
                    wx = min(x1, sx + 1) - max(x0, sx)
                    if wx <= 0:
                        continue
                    r, g, b, a = rgba[sy * width + sx]
                    weight = wx * hy
                    sums[0] += r * a * weight
                    sums[1] += g * a * weight
                    sums[2] += b * a * weight
                    sums[3] += a * weight
                    area += weight
            alpha = sums[3]
            colour = [round(c / alpha) if alpha else 0 for c in sums[:3]]
            out.append((*colour, round(alpha / area)))
    return out


def write_png(path, size, rgba):
    raw = b"".join(b"\0" + bytes(v for pixel in rgba[y * size:(y + 1) * size] for v in pixel) for y in range(size))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)


def main():
    if len(sys.argv) < 5:
        fail("usage: make-icons.py ICON.ico OUT_DIR NAME SIZE...")
    icon, out_dir, name = sys.argv[1:4]
    width, height, rgba = read_icon(icon)
    for size in map(int, sys.argv[4:]):
        write_png(Path(out_dir) / f"{size}x{size}" / "apps" / f"{name}.png", size, resample(width, height, rgba, size))


if __name__ == "__main__":
    main()
