#!/usr/bin/python3
"""Writes the NTX fixtures: a small table, index files laid out independently of the engine
(slots permuted inside pages, as files written by other programs have them), and damaged
copies. Run from the repository root: /usr/bin/python3 tests/index/make_ntx_fixtures.py"""
import os
import random
import struct

OUT = "tests/fixtures/bad_ntx"
random.seed(11)


def table():
    fields = [("NAME", "C", 8, 0), ("ID", "N", 4, 0), ("BORN", "D", 8, 0)]
    rows = []
    for i in range(60):
        name = "%s%02d" % ("abcdefgh"[i * 5 % 8], i * 7 % 13)
        ident = (i * 37 % 120) - 40
        born = "19%02d%02d%02d" % (50 + i * 3 % 40, 1 + i % 12, 1 + i * 11 % 28)
        rows.append((name, ident, born))
    rec_len = 1 + sum(f[2] for f in fields)
    head_len = 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack("<BBBBIHH20x", 3, 126, 1, 1, len(rows), head_len, rec_len))
    for name, typ, length, dec in fields:
        out += name.encode().ljust(11, b"\0") + typ.encode() + b"\0" * 4 + bytes([length, dec])
        out += b"\0" * 14
    out += b"\r"
    for name, ident, born in rows:
        out += b" " + name.encode().ljust(8) + str(ident).rjust(4).encode() + born.encode()
    out += b"\x1a"
    with open(os.path.join(OUT, "people.dbf"), "wb") as f:
        f.write(out)
    return rows


def numeric_key(value, width):
    text = str(abs(value)).rjust(width, "0")
    if value < 0:
        text = "".join(chr(92 - ord(c)) for c in text)
    return text.encode()


def page(items, rightmost, max_item, item_size):
    """items: (child, recno, key); slots are used in a shuffled order."""
    first = 2 * max_item + 4
    slots = list(range(max_item + 1))
    random.shuffle(slots)
    buf = bytearray(random.randbytes(1024))
    struct.pack_into("<H", buf, 0, len(items))
    for i, slot in enumerate(slots):
        struct.pack_into("<H", buf, 2 + 2 * i, first + slot * item_size)
    for i, (child, recno, key) in enumerate(items):
        at = first + slots[i] * item_size
        buf[at:at + item_size] = struct.pack("<II", child, recno) + key
    at = first + slots[len(items)] * item_size
    buf[at:at + item_size] = struct.pack("<II", rightmost, 0) + b"\0" * (item_size - 8)
    return bytes(buf)


def index(name, entries, key_size, expr, sign=6, unique=0, desc=0, for_expr=""):
    item_size = key_size + 8
    half = ((1020 - item_size) // (item_size + 2)) // 2
    max_item = 2 * half
    pages = []
    if len(entries) <= max_item:
        pages.append(page([(0, r, k) for k, r in entries], 0, max_item, item_size))
        root = 1024
    else:
        # Two leaves under a root of one item; the root is the last page of the file.
        mid = len(entries) // 2
        left = [(0, r, k) for k, r in entries[:mid]]
        right = [(0, r, k) for k, r in entries[mid + 1:]]
        pages.append(page(left, 0, max_item, item_size))
        pages.append(page(right, 0, max_item, item_size))
        k, r = entries[mid]
        pages.append(page([(1024, r, k)], 2048, max_item, item_size))
        root = 3072
    head = bytearray(1024)
    struct.pack_into("<HHIIHHHHH", head, 0, sign, 1, root, 0, item_size, key_size, 0, max_item,
                     half)
    head[22:22 + len(expr)] = expr.encode()
    head[278] = unique
    head[280] = desc
    head[282:282 + len(for_expr)] = for_expr.encode()
    data = bytes(head) + b"".join(pages)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    return data


def main():
    os.makedirs(OUT, exist_ok=True)
    rows = table()
    by_name = sorted(((r[0].encode().ljust(8), i + 1) for i, r in enumerate(rows)))
    good = index("names.ntx", by_name, 8, "NAME")
    by_id = sorted(((numeric_key(r[1], 4), i + 1) for i, r in enumerate(rows)))
    index("ids.ntx", by_id, 4, "ID")
    # Descending, unique, FOR: the first record of each date stays; equal keys by record.
    kept = {}
    for i, r in enumerate(rows):
        if r[1] > 10 and r[2] not in kept:
            kept[r[2]] = i + 1
    by_date = sorted(((d.encode(), n) for d, n in kept.items()), key=lambda e: e[0], reverse=True)
    index("born_desc.ntx", by_date, 8, "DTOS(BORN)", sign=7, unique=1, desc=1, for_expr="ID > 10")

    # As Clipper-family programs maintain them: equal keys in no particular record order
    # (a changed key goes after the equal keys there are), and a unique index keeping some
    # record of each key, not the lowest. 60 keys of 8 bytes take two leaves, so runs cross
    # the root's item.
    runs = {}
    for i, r in enumerate(rows):
        runs.setdefault(r[0][0].encode().ljust(8), []).append(i + 1)
    shuffled = []
    for letter in sorted(runs):
        records = runs[letter][:]
        random.shuffle(records)
        shuffled += [(letter, n) for n in records]
    index("letters.ntx", shuffled, 8, "PADR(LEFT(NAME,1),8)")
    kept_any = [(letter, random.choice(runs[letter][1:])) for letter in sorted(runs)]
    index("letters_unique.ntx", kept_any, 8, "PADR(LEFT(NAME,1),8)", unique=1)

    def damaged(name, change):
        data = bytearray(good)
        change(data)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)

    root = 3072

    def root_item(data):
        return root + struct.unpack_from("<H", data, root + 2)[0]

    damaged("bad_signature.ntx", lambda d: struct.pack_into("<H", d, 0, 8))
    damaged("bad_key_size.ntx", lambda d: struct.pack_into("<H", d, 14, 0))
    damaged("bad_root.ntx", lambda d: struct.pack_into("<I", d, 4, 1000))
    damaged("bad_count.ntx", lambda d: struct.pack_into("<H", d, 1024, 200))
    damaged("bad_slot.ntx", lambda d: struct.pack_into("<H", d, 1026, 1023))
    damaged("bad_child_offset.ntx", lambda d: struct.pack_into("<I", d, root_item(d), 1500))
    damaged("bad_child_past_end.ntx", lambda d: struct.pack_into("<I", d, root_item(d), 40960))
    damaged("bad_cycle.ntx", lambda d: struct.pack_into("<I", d, root_item(d), root))
    with open(os.path.join(OUT, "bad_truncated.ntx"), "wb") as f:
        f.write(good[:2500])


main()
