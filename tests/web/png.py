"""Just enough of PNG to read the headless runner's shots (8-bit palette) and
Chromium's screenshots (8-bit RGB or RGBA): pictures as rows of R, G, B bytes."""
import struct
import zlib


class Picture:
    def __init__(self, width, height, rgb, texts):
        self.width, self.height, self.rgb, self.texts = width, height, rgb, texts

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])


def _unfilter(data, width, height, bpp):
    stride = width * bpp
    out = bytearray(stride * height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = data[pos]
        row = bytearray(data[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError(f"PNG: filter type {kind}")
        out[y * stride:(y + 1) * stride] = row
        prev = row
    return out


def read(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, palette, texts = 8, b"", None, {}
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"tEXt":
            key, _, text = body.partition(b"\0")
            texts[key.decode("latin-1")] = text.decode("latin-1")
    if depth != 8 or interlace != 0 or colour not in (2, 3, 6):
        raise ValueError(f"PNG: depth {depth}, colour type {colour}, interlace {interlace} not read here")
    bpp = {2: 3, 3: 1, 6: 4}[colour]
    raw = _unfilter(zlib.decompress(idat), width, height, bpp)
    if colour == 2:
        rgb = bytes(raw)
    elif colour == 6:
        rgb = bytes(b for i, b in enumerate(raw) if i % 4 != 3)
    else:
        rgb = b"".join(palette[3 * i:3 * i + 3] for i in raw)
    return Picture(width, height, rgb, texts)
