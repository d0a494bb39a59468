#!/usr/bin/python3
# Writes the damaged memo fixtures of tests/fixtures/bad_memo: each table has a memo field
# NOTES whose first record points at a damaged value (or whose memo header is damaged) and
# whose second record points at the sound value "sound".
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), '..', 'fixtures', 'bad_memo')
os.makedirs(out, exist_ok=True)


def table(name, version, pointers, flags=0):
    vfp = version == 0x30
    width = 4 if vfp else 10
    hl = 32 + 32 + 2 + (263 if vfp else 0)
    head = struct.pack('<BBBBIHH16xBB2x', version, 126, 1, 1, len(pointers), hl, 1 + width,
                       flags, 0)
    desc = b'NOTES'.ljust(11, b'\0') + b'M' + b'\0' * 4 + bytes([width, 0, 0]) + b'\0' * 13
    body = head + desc + b'\r\x1a' + (b'\0' * 263 if vfp else b'')
    for p in pointers:
        body += b' ' + (struct.pack('<I', p) if isinstance(p, int) else p.rjust(10))
    with open(os.path.join(out, name + '.dbf'), 'wb') as f:
        f.write(body + b'\x1a')


def memo(name, ext, data):
    with open(os.path.join(out, name + ext), 'wb') as f:
        f.write(data)


def db4_header(next_free, block_size=512):
    return (struct.pack('<II12xH', next_free, 0, block_size)).ljust(512, b'\0')


def db4_value(text, total=None):
    v = b'\xff\xff\x08\x00' + struct.pack('<I', len(text) + 8 if total is None else total) + text
    return v.ljust(512, b'\0')


def fox_header(next_free, block_size=512):
    return struct.pack('>II', next_free, block_size).ljust(512, b'\0')


def fox_value(text, kind=1, length=None):
    return (struct.pack('>II', kind, len(text) if length is None else length) + text).ljust(
        512, b'\0')


SOUND = b'sound'

table('db4_block_size_0', 0x8B, [b'1', b'1'])
memo('db4_block_size_0', '.dbt', db4_header(2, 0) + db4_value(SOUND))
table('fox_block_size_0', 0xF5, [b'1', b'1'])
memo('fox_block_size_0', '.fpt', fox_header(2, 0) + fox_value(SOUND))
table('db4_short_header', 0x8B, [b'1', b'1'])
memo('db4_short_header', '.dbt', b'\x02\0\0\0')

table('db3_pointer_past_end', 0x83, [b'9', b'1'])
memo('db3_pointer_past_end', '.dbt', b'This is Lob!'.ljust(512, b'\0') + SOUND + b'\x1a')

for name, bad in [('db4_pointer_past_end', None),
                  ('db4_length_past_end', db4_value(b'x', total=100000)),
                  ('db4_bad_signature', b'ABCD' + db4_value(b'x')[4:]),
                  ('db4_length_below_header', db4_value(b'x', total=4))]:
    table(name, 0x8B, [b'50' if bad is None else b'2', b'1'])
    memo(name, '.dbt', db4_header(3) + db4_value(SOUND) + (bad or db4_value(b'spare')))

table('db4_pointer_not_a_number', 0x8B, [b'12ab', b'1'])
memo('db4_pointer_not_a_number', '.dbt', db4_header(2) + db4_value(SOUND))
# Pointer texts other writers' damage leaves: a sign, a hexadecimal form, two numbers.
for name, text in [('db4_pointer_negative', b'-5'), ('db4_pointer_hex', b'0x10'),
                   ('db4_pointer_two_numbers', b'1 2')]:
    table(name, 0x8B, [text, b'1'])
    memo(name, '.dbt', db4_header(2) + db4_value(SOUND))

for name, bad in [('fox_pointer_past_end', None),
                  ('fox_length_past_end', fox_value(b'x', length=0xFFFFFFF0)),
                  ('fox_block_type_2', fox_value(b'x', kind=2))]:
    table(name, 0xF5, [b'40' if bad is None else b'2', b'1'])
    memo(name, '.fpt', fox_header(3) + fox_value(SOUND) + (bad or fox_value(b'spare')))

table('vfp_pointer_max', 0x30, [0xFFFFFFFF, 1], flags=0x02)
memo('vfp_pointer_max', '.fpt', fox_header(2) + fox_value(SOUND))
