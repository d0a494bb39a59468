#!/usr/bin/python3
"""Writes the damaged tables of tests/fixtures/bad_dbf (run once; the files are kept)."""
import os
import struct
import sys


def header(version, count, hlen, rlen, flags=0):
    return struct.pack('<BBBBIHH16xBBxx', version, 126, 12, 15, count, hlen, rlen, flags, 0)


def desc(name, typ, length, dec=0, flags=0, ext=0):
    n = name.encode()[:11].ljust(11, b'\0')
    return n + typ.encode() + bytes([ext, 0, 0, 0, length, dec, flags]) + struct.pack('<IB4s4s', 1, 1, b'', b'')


def table(fields, records, rlen=None, hlen=None, version=0x03, count=None, tail=b'\x0d\x1a'):
    body = b''.join(fields) + tail
    hlen = 32 + len(body) if hlen is None else hlen
    if rlen is None:
        rlen = len(records[0]) if records else 1
    recs = b''.join(records)
    return header(version, len(records) if count is None else count, hlen, rlen) + body + recs + b'\x1a'


def main(out):
    os.makedirs(out, exist_ok=True)
    good = table([desc('A', 'C', 4), desc('N', 'N', 3)], [b' ab    1', b' cd    2'])
    files = {
        'truncated_header.dbf': good[:20],
        'header_only.dbf': good[:32],
        'header_length_past_end.dbf': good[:8] + struct.pack('<H', 0x1000) + good[10:],
        'header_length_zero.dbf': good[:8] + struct.pack('<H', 0) + good[10:],
        'record_length_zero.dbf': good[:10] + struct.pack('<H', 0) + good[12:],
        'record_length_short.dbf': good[:10] + struct.pack('<H', 4) + good[12:],
        'no_terminator.dbf': good[:96],
        'absurd_field_length.dbf': table([desc('A', 'C', 255, 255)], [b' x'], rlen=2),
        'zero_width_numeric.dbf': table([desc('Z', 'N', 0), desc('A', 'C', 2)], [b' ab']),
        'invalid_extended_subtype.dbf': table([desc('E', 'E', 4, ext=62)], [b' abcd']),
        'huge_record_count.dbf': table([desc('A', 'C', 2)], [b' ab'], count=0xFFFFFFFF),
        'vfp_short_nullflags.dbf': table(
            [desc('N%d' % i, 'C', 1, flags=2) for i in range(10)] + [desc('_NULLFLAGS', '0', 1, flags=5)],
            [b' ' + b'abcdefghij' + b'\x81'], version=0x30, tail=b'\x0d\x1a' + bytes(263)),
        'descriptors_past_header_length.dbf': table([desc('A', 'C', 2), desc('B', 'C', 2)], [b' abcd'], hlen=70),
        'only_terminator_in_header.dbf': table([], [b' x'], rlen=2),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'fixtures', 'bad_dbf'))
