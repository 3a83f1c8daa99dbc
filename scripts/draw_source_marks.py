#!/usr/bin/env python3
# Run from assets/product_discovery/: python3 ../../scripts/draw_source_marks.py
# Draws the three small source marks of our own (simple geometric stand-ins) as 32x32 PNGs.
import zlib, struct, math

def write_png(path, pixels, n=32):
    raw = b''.join(b'\x00' + bytes(v for px in pixels[y*n:(y+1)*n] for v in px) for y in range(n))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

def render(shade, n=32, s=4):
    out = []
    for y in range(n):
        for x in range(n):
            r = g = b = a = 0.0
            for sy in range(s):
                for sx in range(s):
                    c = shade(x + (sx + 0.5) / s, y + (sy + 0.5) / s)
                    if c:
                        r += c[0]; g += c[1]; b += c[2]; a += 1
            if a == 0:
                out.append((0, 0, 0, 0))
            else:
                out.append((round(r / a), round(g / a), round(b / a), round(255 * a / (s * s))))
    return out

def in_rounded(x, y, x0, y0, x1, y1, rad):
    cx = min(max(x, x0 + rad), x1 - rad); cy = min(max(y, y0 + rad), y1 - rad)
    return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad

def in_triangle(x, y, p):
    (ax, ay), (bx, by), (cx, cy) = p
    d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
    d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
    d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
    neg = d1 < 0 or d2 < 0 or d3 < 0; pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)

def seg_dist(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)

# A play store: a green forward arrow in a soft tile.
def play(x, y):
    if in_triangle(x, y, ((9, 5), (9, 27), (27, 16))):
        return (46, 150, 90)
    if in_rounded(x, y, 2, 2, 30, 30, 7):
        return (225, 242, 232)
    return None

# A code host: a ring with a branch drawn in one ink; the app tints it to the theme's text colour.
def code(x, y):
    d = math.hypot(x - 16, y - 16)
    if 12 <= d <= 14.5:
        return (0, 0, 0)
    for (ax, ay, bx, by) in ((12, 9, 12, 23), (12, 18, 20, 12)):
        if seg_dist(x, y, ax, ay, bx, by) <= 1.4:
            return (0, 0, 0)
    for (cx, cy) in ((12, 9), (12, 23), (20, 11)):
        if math.hypot(x - cx, y - cy) <= 2.6:
            return (0, 0, 0)
    return None

# An app store: a blue tile with a white open triangle.
def store(x, y):
    if not in_rounded(x, y, 2, 2, 30, 30, 7):
        return None
    for (ax, ay, bx, by) in ((16, 7, 8, 24), (16, 7, 24, 24), (10, 20, 22, 20)):
        if seg_dist(x, y, ax, ay, bx, by) <= 1.7:
            return (255, 255, 255)
    return (40, 120, 230)

write_png('google_play.png', render(play))
write_png('github.png', render(code))
write_png('app_store.png', render(store))
