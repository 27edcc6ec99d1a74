#!/usr/bin/env python3
"""The drawn icon, bitmaps and sound have the formats the window loads them with."""

import os
import struct
import subprocess
import sys
import tempfile


def main():
    generator = sys.argv[1]
    errors = []
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, generator, out], check=True)

        def read(name):
            with open(os.path.join(out, name), 'rb') as f:
                return f.read()

        wav = read('done.wav')
        channels, rate, _, align, bits = struct.unpack('<HIIHH', wav[22:36])
        data_size = struct.unpack('<I', wav[40:44])[0]
        seconds = data_size / (rate * align)
        if wav[:4] != b'RIFF' or wav[8:16] != b'WAVEfmt ' or struct.unpack('<H', wav[20:22])[0] != 1:
            errors.append('done.wav is not a PCM RIFF file')
        if (channels, rate, bits) != (1, 48000, 24):
            errors.append('done.wav is %d channel(s), %d Hz, %d bits' % (channels, rate, bits))
        if not 1.7 <= seconds <= 1.9:
            errors.append('done.wav lasts %.2f s' % seconds)

        ico = read('kivo.ico')
        count = struct.unpack('<H', ico[4:6])[0]
        sizes = []
        for i in range(count):
            w, h, _, _, _, bpp, length, offset = struct.unpack('<BBBBHHII', ico[6 + 16 * i:22 + 16 * i])
            sizes.append(w or 256)
            if bpp != 32:
                errors.append('icon image %d is %d-bit' % (i, bpp))
            if offset + length > len(ico):
                errors.append('icon image %d runs past the file' % i)
        if sizes != [16, 20, 24, 32, 48, 64, 128, 256]:
            errors.append('icon sizes %s' % sizes)

        def bitmap(name, width, height):
            bmp = read(name)
            w, h, planes, bpp, compression = struct.unpack('<iiHHI', bmp[18:34])
            if (w, abs(h), bpp, compression) != (width, height, 32, 0):
                errors.append('%s is %dx%d, %d-bit, compression %d' % (name, w, h, bpp, compression))
                return
            pixels = bmp[struct.unpack('<I', bmp[10:14])[0]:]
            alphas = pixels[3::4]
            if min(alphas) != 0 or max(alphas) != 255:
                errors.append('%s lacks a transparent background or an opaque shape' % name)
            for i in range(0, len(pixels), 4):  # premultiplied: no channel above alpha
                if max(pixels[i:i + 3]) > pixels[i + 3]:
                    errors.append('%s is not premultiplied' % name)
                    break

        for n in (12, 15, 18, 24):
            bitmap('yes_%d.bmp' % n, n, n)
            bitmap('no_%d.bmp' % n, n, n)
        for n in (16, 20, 24):
            bitmap('thumb_%d.bmp' % n, 2 * n, n)
    for e in errors:
        print(e)
    print('media checked, %d problem(s)' % len(errors))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
