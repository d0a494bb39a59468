#!/usr/bin/python3
"""Writes small valid tables of every dialect as seeds for the table fuzzer."""
import os
import struct
import sys

from make_bad_dbf import header


def desc_short(name, typ, length, dec=0, flags=0, ext=0):
    n = name.encode()[:11].ljust(11, b'\0')
    return n + typ.encode() + bytes([ext, 0, 0, 0, length, dec, flags]) + struct.pack('<IB8x', 1, 1)


def desc_long(name, typ, length, dec=0, flags=0, ext=0):
    n = name.encode()[:32].ljust(32, b'\0')
    return n + typ.encode() + bytes([length, dec, ext, 0, flags]) + struct.pack('<II2x', 0, 1)


def table(version, descs, records, rlen, long_form=False, vfp=False, flags=0):
    records = [r.ljust(rlen, b' ') for r in records]
    body = (bytes(36) if long_form else b'') + b''.join(descs) + b'\x0d\x1a' + (bytes(263) if vfp else b'')
    return (header(version, len(records), 32 + len(body), rlen, flags) + body + b''.join(records) + b'\x1a')


def main(out):
    os.makedirs(out, exist_ok=True)
    d = desc_short
    seeds = {
        'seed_base3.dbf': table(0x03, [d('NAME', 'C', 6), d('QTY', 'N', 5), d('PRICE', 'N', 8, 2),
                                       d('DAY', 'D', 8), d('OK', 'L', 1)],
                                [b' apple    12   12.50' + b'20240229T', b'*pear      3    0,75' + b'        ?'], 29),
        'seed_base4.dbf': table(0x8B, [d('F', 'F', 10, 3), d('B', 'B', 10), d('M', 'M', 10)],
                                [b'    -1.250' + b'         1' + b'          '], 31),
        'seed_base7.dbf': table(0x04, [desc_long('INTEGER_FIELD', 'I', 4), desc_long('AUTO', '+', 4),
                                       desc_long('DOUBLE', 'O', 8), desc_long('STAMP', '@', 8)],
                                [b' \x80\x00\x00\x01\x80\x00\x00\x02\xbf\xf0' + bytes(6) +
                                 bytes.fromhex('4194997000000000')], 25, long_form=True),
        'seed_vfp.dbf': table(0x30, [d('T', 'T', 8), d('Y', 'Y', 8, 4), d('I', 'I', 4, flags=0x0C),
                                     d('B', 'B', 8), d('C', 'C', 3, flags=2), d('N', 'N', 4, flags=2),
                                     d('_NULLFLAGS', '0', 1, flags=5)],
                              [b' ' + struct.pack('<iiqiq', 2460370, 49530250, 125000, 7, 0) + b'abc  12\x02'],
                              42, vfp=True),
        'seed_extended.dbf': table(0x03, [d('S1', 'E', 1, ext=0), d('U2N', 'E', 3, ext=7),
                                          d('U4NB', 'E', 4, ext=45), d('R8', 'E', 8, ext=18),
                                          d('STR', 'E', 2, ext=26), d('DATE', 'E', 4, ext=37)],
                                   [b' \xff\x01\x34\x12\x05\x00\x00\x80' + struct.pack('<d', 2.5) +
                                    b'\x02\x00hi' + struct.pack('<i', 738945)], 25),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'fixtures', 'dbf_fuzz'))
