#!/usr/bin/env python3
"""Draws the program's icon, bitmaps and after-queue sound.

Everything is computed here from simple shapes, so the build never carries an
image or sound of unknown origin. Standard library only.

    make_media.py OUTPUT_FOLDER

writes kivo.ico (group 101), yes_12..24.bmp / no_12..24.bmp (108-115),
thumb_16/20/24.bmp (116-118) and done.wav (107).
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- raster helpers


class Canvas:
    """Straight (non-premultiplied) RGBA floats, row 0 at the top."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, coverage, colour, samples=4):
        """Composites `colour` over the canvas wherever coverage(x, y) holds.

        coverage takes a point in pixel units and returns True inside the shape;
        each pixel is sampled samples x samples times for smooth edges."""
        r, g, b, a = colour
        step = 1.0 / samples
        offsets = [(i + 0.5) * step for i in range(samples)]
        total = samples * samples
        for y in range(self.height):
            for x in range(self.width):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if coverage(x + ox, y + oy):
                            hits += 1
                if not hits:
                    continue
                sa = a * hits / total
                p = self.pixels[y * self.width + x]
                da = p[3]
                oa = sa + da * (1 - sa)
                if oa <= 0:
                    continue
                for i, c in enumerate((r, g, b)):
                    p[i] = (c * sa + p[i] * da * (1 - sa)) / oa
                p[3] = oa

    def bgra_rows_bottom_up(self, premultiply):
        """32-bit BGRA rows as a DIB stores them."""
        out = bytearray()
        for y in range(self.height - 1, -1, -1):
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                k = a if premultiply else 1.0
                out += bytes((
                    round(b * k * 255), round(g * k * 255), round(r * k * 255),
                    round(a * 255)))
        return bytes(out)

    def rgba_rows_top_down(self):
        out = bytearray()
        for y in range(self.height):
            out.append(0)  # PNG filter type: none
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                out += bytes((round(r * 255), round(g * 255), round(b * 255), round(a * 255)))
        return bytes(out)


def rgb(r, g, b, a=1.0):
    return (r / 255.0, g / 255.0, b / 255.0, a)


def inside_polygon(points):
    def test(x, y):
        inside = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside
    return test


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def thick_polyline(points, half_width):
    def test(x, y):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            if segment_distance(x, y, ax, ay, bx, by) <= half_width:
                return True
        return False
    return test


def rounded_rect(left, top, right, bottom, radius):
    def test(x, y):
        if x < left or x > right or y < top or y > bottom:
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return math.hypot(x - cx, y - cy) <= radius
    return test


def grown(shape_points, amount):
    """A polygon pushed outward from its centroid (for outlines of convex shapes)."""
    cx = sum(p[0] for p in shape_points) / len(shape_points)
    cy = sum(p[1] for p in shape_points) / len(shape_points)
    out = []
    for x, y in shape_points:
        d = math.hypot(x - cx, y - cy) or 1.0
        out.append((x + (x - cx) / d * amount, y + (y - cy) / d * amount))
    return out

# ---------------------------------------------------------------- file writers


def bmp_bytes(canvas):
    """A 32-bit BI_RGB bitmap with premultiplied alpha, as AlphaBlend wants it."""
    pixels = canvas.bgra_rows_bottom_up(premultiply=True)
    header = struct.pack('<IiiHHIIiiII', 40, canvas.width, canvas.height, 1, 32, 0,
                         len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack('<2sIHHI', b'BM', 14 + len(header) + len(pixels), 0, 0,
                              14 + len(header))
    return file_header + header + pixels


def png_bytes(canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
    ihdr = struct.pack('>IIBBBBB', canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) +
            chunk(b'IDAT', zlib.compress(canvas.rgba_rows_top_down(), 9)) + chunk(b'IEND', b''))


def icon_image_bytes(canvas):
    """An icon directory entry's image: PNG for 256 pixels, else a DIB with an AND mask."""
    if canvas.width >= 256:
        return png_bytes(canvas)
    pixels = canvas.bgra_rows_bottom_up(premultiply=False)
    mask_row = ((canvas.width + 31) // 32) * 4
    mask = bytes(mask_row * canvas.height)  # all zero: the alpha channel decides
    header = struct.pack('<IiiHHIIiiII', 40, canvas.width, canvas.height * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def ico_bytes(canvases):
    images = [icon_image_bytes(c) for c in canvases]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for canvas, data in zip(canvases, images):
        size = canvas.width if canvas.width < 256 else 0
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b''.join(images)


def wav_bytes(samples, rate):
    """Mono 24-bit PCM."""
    data = bytearray()
    for s in samples:
        v = max(-8388607, min(8388607, int(round(s * 8388607))))
        data += struct.pack('<i', v)[:3]
    fmt = struct.pack('<HHIIHH', 1, 1, rate, rate * 3, 3, 24)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + bytes(data)
    if len(data) % 2:
        body += b'\0'
    return b'RIFF' + struct.pack('<I', len(body)) + body

# ---------------------------------------------------------------- artwork


def draw_icon(size):
    """A blue rounded tile with a film strip edge and a white play triangle."""
    c = Canvas(size, size)
    s = size / 32.0
    samples = 4 if size <= 64 else 2
    c.paint(rounded_rect(1 * s, 1 * s, 31 * s, 31 * s, 6 * s), rgb(20, 60, 120), samples)
    c.paint(rounded_rect(2 * s, 2 * s, 30 * s, 30 * s, 5 * s), rgb(40, 120, 210), samples)
    # film perforations along the left and right edges
    if size >= 24:
        for i in range(4):
            top = (5 + i * 6.2) * s
            for left in (3.2 * s, 26.6 * s):
                c.paint(rounded_rect(left, top, left + 2.2 * s, top + 3.2 * s, 0.6 * s),
                        rgb(230, 240, 255, 0.85), samples)
    triangle = [(11.5 * s, 8.5 * s), (23.5 * s, 16 * s), (11.5 * s, 23.5 * s)]
    c.paint(inside_polygon(grown(triangle, 1.2 * s)), rgb(15, 40, 80, 0.9), samples)
    c.paint(inside_polygon(triangle), rgb(255, 255, 255), samples)
    return c


def draw_check(size):
    c = Canvas(size, size)
    s = size / 12.0
    c.paint(thick_polyline([(2 * s, 6.3 * s), (4.8 * s, 9.2 * s), (10.2 * s, 2.8 * s)], 1.05 * s),
            rgb(0, 153, 0), 5)
    return c


def draw_cross(size):
    c = Canvas(size, size)
    s = size / 12.0
    lo, hi = 2.6 * s, 9.4 * s
    c.paint(thick_polyline([(lo, lo), (hi, hi)], 1.05 * s), rgb(255, 51, 0), 5)
    c.paint(thick_polyline([(hi, lo), (lo, hi)], 1.05 * s), rgb(255, 51, 0), 5)
    return c


def draw_thumb_strip(size):
    """Two images side by side: pause (two bars), then play (a triangle)."""
    c = Canvas(2 * size, size)
    s = size / 16.0
    outline = rgb(25, 32, 35)
    white = rgb(255, 255, 255)
    for left in (3.5 * s, 9.0 * s):
        c.paint(rounded_rect(left - 1 * s, 2 * s, left + 3.5 * s + 1 * s, 14 * s, 1.2 * s), outline, 4)
        c.paint(rounded_rect(left, 3 * s, left + 3.5 * s, 13 * s, 0.5 * s), white, 4)
    o = size
    triangle = [(o + 4.5 * s, 3.0 * s), (o + 13.0 * s, 8 * s), (o + 4.5 * s, 13.0 * s)]
    c.paint(inside_polygon(grown(triangle, 1.3 * s)), outline, 4)
    c.paint(inside_polygon(triangle), white, 4)
    return c


def make_chime(rate=48000, seconds=1.8):
    """Two bell-like notes with a soft attack and an exponential fade."""
    notes = [(0.00, 880.0), (0.28, 1318.5)]
    out = []
    n = int(rate * seconds)
    for i in range(n):
        t = i / rate
        v = 0.0
        for start, freq in notes:
            u = t - start
            if u < 0:
                continue
            envelope = min(1.0, u / 0.008) * math.exp(-u * 3.2)
            v += envelope * (math.sin(2 * math.pi * freq * u) + 0.3 * math.sin(4 * math.pi * freq * u))
        fade = min(1.0, (seconds - t) / 0.05)  # no click at the end
        out.append(0.35 * v * fade)
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_media.py OUTPUT_FOLDER')
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def write(name, data):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)

    write('kivo.ico', ico_bytes([draw_icon(n) for n in (16, 20, 24, 32, 48, 64, 128, 256)]))
    for n in (12, 15, 18, 24):
        write('yes_%d.bmp' % n, bmp_bytes(draw_check(n)))
        write('no_%d.bmp' % n, bmp_bytes(draw_cross(n)))
    for n in (16, 20, 24):
        write('thumb_%d.bmp' % n, bmp_bytes(draw_thumb_strip(n)))
    write('done.wav', wav_bytes(make_chime(), 48000))


if __name__ == '__main__':
    main()
