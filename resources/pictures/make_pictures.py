#!/usr/bin/env python3
"""Draws the toolbar and reorder button pictures as small 16-colour PNGs.

Run it from any folder; it writes the PNGs next to itself. Each toolbar button gets an up
(raised), a pressed (sunken, picture moved one pixel) and a disabled (embossed grey) picture of
23 by 22 pixels; the reorder buttons of the job window get the same three of 16 by 17 pixels.
"""
import os
import struct
import zlib

PALETTE = {
    '.': None,  # transparent: the button face shows through
    'k': (0, 0, 0),
    'w': (255, 255, 255),
    'g': (128, 128, 128),
    'l': (192, 192, 192),
    'R': (255, 0, 0),
    'r': (128, 0, 0),
    'y': (255, 255, 0),
    'o': (128, 128, 0),
    'b': (0, 0, 255),
    'n': (0, 0, 128),
    'G': (0, 255, 0),
    'd': (0, 128, 0),
    'c': (0, 255, 255),
    't': (0, 128, 128),
}
FACE = (192, 192, 192)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
BLACK = (0, 0, 0)


def blank(w=16, h=16):
    return [['.'] * w for _ in range(h)]


def rect(img, x0, y0, x1, y1, outline='k', fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge and outline:
                img[y][x] = outline
            elif not edge and fill:
                img[y][x] = fill


def hline(img, x0, x1, y, c):
    for x in range(x0, x1 + 1):
        img[y][x] = c


def from_art(rows):
    return [list(r) for r in rows]


def icon_new():
    img = from_art([
        "................",
        "...kkkkkkkk.....",
        "...kwwwwwwkk....",
        "...kwwwwwwkwk...",
        "...kwwwwwwkkkk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwwwwwwwwwk..",
        "...kkkkkkkkkkk..",
        "................",
    ])
    return img


def icon_open():
    return from_art([
        "................",
        "................",
        ".kkkkk..........",
        "kyyyyyk.........",
        "kyyyyyykkkkkkk..",
        "kyyyyyyyyyyyyk..",
        "kyyyykkkkkkkkkkk",
        "kyyykoooooooooko",
        "kyykoooooooooko.",
        "kyykooooooooko..",
        "kykoooooooooko..",
        "kykooooooooko...",
        "kkoooooooooko...",
        "kkkkkkkkkkkk....",
        "................",
        "................",
    ])


def icon_save():
    return from_art([
        "................",
        ".kkkkkkkkkkkkkk.",
        ".knkwwwwwwwwknk.",
        ".knkwwwwwwwwknk.",
        ".knkwkkkkkkwknk.",
        ".knkwwwwwwwwknk.",
        ".knkkkkkkkkkknk.",
        ".knnnnnnnnnnnnk.",
        ".knnllllllllnnk.",
        ".knnllkkllllnnk.",
        ".knnllkkllllnnk.",
        ".knnllkkllllnnk.",
        ".kknllllllllnnk.",
        "..kkkkkkkkkkkkk.",
        "................",
        "................",
    ])


def icon_run():
    return from_art([
        "................",
        "................",
        "....kk..........",
        "....kGk.........",
        "....kGGk........",
        "....kGGGk.......",
        "....kGGGGk......",
        "....kGGGGGk.....",
        "....kGGGGGGk....",
        "....kGGGGGk.....",
        "....kGGGGk......",
        "....kGGGk.......",
        "....kGGk........",
        "....kGk.........",
        "....kk..........",
        "................",
    ])


def icon_print():
    return from_art([
        "................",
        "....kkkkkkkk....",
        "....kwwwwwwk....",
        "....kwkkkkwk....",
        "....kwwwwwwk....",
        "..kkkkkkkkkkkk..",
        ".kllllllllllllk.",
        ".kllllllllllGlk.",
        ".kggggggggggggk.",
        ".kllllllllllllk.",
        ".kkkkkkkkkkkkkk.",
        "..kwwwwwwwwwwk..",
        "..kwkkkkkkkkwk..",
        "..kwwwwwwwwwwk..",
        "..kkkkkkkkkkkk..",
        "................",
    ])


def icon_undo():
    return from_art([
        "................",
        "................",
        "................",
        "....n...........",
        "...nn...........",
        "..nnnnnnnnnn....",
        ".nnnnnnnnnnnn...",
        "..nnn......nnn..",
        "...nn.......nn..",
        "....n.......nn..",
        "............nn..",
        "...........nnn..",
        "..........nnn...",
        "......nnnnnn....",
        "......nnnnn.....",
        "................",
    ])


def icon_cut():
    return from_art([
        "................",
        "...k.......k....",
        "...k.......k....",
        "...kk.....kk....",
        "....k.....k.....",
        "....kk...kk.....",
        ".....kk.kk......",
        "......kkk.......",
        "......nkn.......",
        "....nnn.nnn.....",
        "...n..n.n..n....",
        "..n...n.n...n...",
        "..n...n.n...n...",
        "..n...n.n...n...",
        "...nnn...nnn....",
        "................",
    ])


def icon_copy():
    img = blank()
    rect(img, 1, 1, 9, 11, 'k', 'w')
    for y in (3, 5, 7, 9):
        hline(img, 3, 7, y, 'n')
    rect(img, 6, 5, 14, 15, 'k', 'w')
    for y in (7, 9, 11, 13):
        hline(img, 8, 12, y, 'n')
    return img


def icon_paste():
    img = blank()
    rect(img, 1, 2, 11, 14, 'k', 'o')
    rect(img, 4, 1, 8, 3, 'k', 'g')
    rect(img, 6, 6, 14, 15, 'k', 'w')
    for y in (8, 10, 12):
        hline(img, 8, 12, y, 'n')
    return img


def icon_delete():
    img = blank()
    for i in range(11):
        for x in (2 + i, 3 + i, 13 - i, 12 - i):
            img[2 + i][x] = 'R'
        img[3 + i][2 + i] = 'r'  # shadow under each stroke
        img[3 + i][13 - i] = 'r'
    return img


def arrow(up):
    img = blank(10, 10)
    rows = ["....kk....",
            "...kkkk...",
            "..kkkkkk..",
            ".kkkkkkkk.",
            "kkkkkkkkkk"]
    if not up:
        rows = list(reversed(rows))
    for y, r in enumerate(rows):
        img[2 + y] = list(r)
    return img


def rgb(c):
    return PALETTE[c]


def compose(icon, w, h, state):
    """Puts an icon on a button face: 'up' raised, 'dn' sunken, 'dis' embossed grey."""
    px = [[FACE] * w for _ in range(h)]
    ih, iw = len(icon), len(icon[0])
    ox, oy = (w - iw) // 2, (h - ih) // 2
    if state == 'dn':
        ox, oy = ox + 1, oy + 1
    if state == 'dis':
        dark = [[icon[y][x] != '.' and sum(rgb(icon[y][x])) < 3 * 192
                 for x in range(iw)] for y in range(ih)]
        for y in range(ih):
            for x in range(iw):
                if dark[y][x] and oy + y + 1 < h - 1 and ox + x + 1 < w - 1:
                    px[oy + y + 1][ox + x + 1] = WHITE
        for y in range(ih):
            for x in range(iw):
                if dark[y][x]:
                    px[oy + y][ox + x] = GREY
    else:
        for y in range(ih):
            for x in range(iw):
                c = icon[y][x]
                if c != '.':
                    px[oy + y][ox + x] = rgb(c)
    # Bevel: light from the top left when raised, from the bottom right when pressed.
    hi, lo, mid = (WHITE, BLACK, GREY) if state != 'dn' else (BLACK, WHITE, GREY)
    for x in range(w):
        px[0][x] = hi
        px[h - 1][x] = lo
    for y in range(h):
        px[y][0] = hi
        px[y][w - 1] = lo
    if state != 'dn':
        for x in range(1, w - 1):
            px[h - 2][x] = mid
        for y in range(1, h - 1):
            px[y][w - 2] = mid
    else:
        for x in range(1, w - 1):
            px[1][x] = mid
        for y in range(1, h - 1):
            px[y][1] = mid
    return px


def write_png(path, px):
    h, w = len(px), len(px[0])
    raw = b''.join(b'\x00' + b''.join(struct.pack('BBB', *p) for p in row) for row in px)

    def chunk(tag, data):
        body = tag + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    toolbar = {
        'New': icon_new(), 'Open': icon_open(), 'Save': icon_save(), 'Run': icon_run(),
        'Print': icon_print(), 'Undo': icon_undo(), 'Cut': icon_cut(), 'Copy': icon_copy(),
        'Paste': icon_paste(), 'Delete': icon_delete(),
    }
    for name, icon in toolbar.items():
        for state, suffix in (('up', 'Up'), ('dn', 'Dn'), ('dis', 'Dis')):
            write_png(os.path.join(here, 'cmd%s%s.png' % (name, suffix)),
                      compose(icon, 23, 22, state))
    for name, up in (('Up', True), ('Down', False)):
        for state, suffix in (('up', 'Up'), ('dn', 'Dn'), ('dis', 'Dis')):
            write_png(os.path.join(here, 'cmd%s%s.png' % (name, suffix)),
                      compose(arrow(up), 16, 17, state))


if __name__ == '__main__':
    main()
