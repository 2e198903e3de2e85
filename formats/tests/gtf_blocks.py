#!/usr/bin/python3
"""Prints a file of GTF token blocks one token a line.

A block is a little-endian u16 code, a u16 length in 16-bit words counting
these four bytes, and the payload (padded to whole words). Written from the
token stream's description alone, as an independent reader of what the
export sink posts. A block that breaks the layout prints "ERROR ..." and the
program ends with status 1.

Lines:
  256 header 0x00010001 GTF1 0        the stream header (kind's high byte 0)
  256 0x08000000 0 0                  kind, index, flags
  257 / 3                             no payload
  258 0                               u16 tokens
  274 -1                              u32 tokens (signed); 337 in hex
  265 "text"                          counted texts with their NUL
  271 rgb 65535 0 0 / cmyk c m y k    colour records
  287 u v 0                           fixed-point values
  290 1 rgb .. rgb .. 65535           gradient segments
  334 1 a b c d tx ty                 transforms
  335 minx maxy maxx miny             bounds
  343 3 1:0,0 1:10,0 20:10,-10        point lists: flags:x,y
"""
import struct
import sys

U16_CODES = {258, 259, 260, 261, 273, 275, 277, 282, 283, 286, 346, 350}
U32_CODES = {270, 278, 280, 281, 288, 292, 293, 294, 336, 337, 349, 352, 353, 354, 359}
HEX_CODES = {337}
TEXT_CODES = {262, 263, 264, 265, 266, 267, 347}
COLOR_CODES = {271, 272, 284, 285}
POINT_CODES = {343, 344, 345}


class BadBlock(Exception):
    pass


def fixed(raw):
    value = struct.unpack('<i', raw)[0] / 65536.0
    text = ('%.4f' % value).rstrip('0').rstrip('.')
    return '0' if text in ('-0', '') else text


def color(raw):
    kind, zero1, zero2, a, b, c, d = struct.unpack('<7H', raw)
    if zero1 or zero2:
        raise BadBlock('colour record with non-zero bytes 2-5')
    if kind == 0x3201:
        if d:
            raise BadBlock('RGB colour with a fourth component')
        return 'rgb %d %d %d' % (a, b, c)
    if kind == 0x4202:
        return 'cmyk %d %d %d %d' % (a, b, c, d)
    return 'kind 0x%04x' % kind


def expect(payload, size, code):
    if len(payload) != size:
        raise BadBlock('token %d: payload of %d bytes, %d expected' % (code, len(payload), size))


def token_line(code, payload):
    if code in (3, 257):
        expect(payload, 0, code)
        return str(code)
    if code == 256:
        expect(payload, 10, code)
        kind, index, flags = struct.unpack('<IIH', payload)
        if kind >> 24 == 0:
            name = struct.pack('>I', index).decode('latin-1')
            return '256 header 0x%08x %s %d' % (kind, name, flags)
        return '256 0x%08x %d %d' % (kind, index, flags)
    if code in U16_CODES:
        expect(payload, 2, code)
        return '%d %d' % (code, struct.unpack('<H', payload)[0])
    if code == 274:
        expect(payload, 4, code)
        raw = struct.unpack('<i', payload)[0]
        return '274 %s' % ('-1' if raw == -1 else fixed(payload))
    if code in U32_CODES:
        expect(payload, 4, code)
        if code in HEX_CODES:
            return '%d 0x%08x' % (code, struct.unpack('<I', payload)[0])
        return '%d %d' % (code, struct.unpack('<i', payload)[0])
    if code in TEXT_CODES:
        if len(payload) < 3:
            raise BadBlock('text token %d too short' % code)
        count = struct.unpack('<H', payload[:2])[0]
        expect(payload, count + 3, code)
        if payload[2 + count] != 0:
            raise BadBlock('text token %d without its NUL' % code)
        return '%d "%s"' % (code, payload[2:2 + count].decode('latin-1'))
    if code in COLOR_CODES:
        expect(payload, 14, code)
        return '%d %s' % (code, color(payload))
    if code == 287:
        expect(payload, 10, code)
        return '287 %s %s %d' % (fixed(payload[0:4]), fixed(payload[4:8]), struct.unpack('<H', payload[8:10])[0])
    if code == 290:
        count = struct.unpack('<H', payload[:2])[0]
        expect(payload, 2 + 30 * count, code)
        parts = ['290 %d' % count]
        for i in range(count):
            at = 2 + 30 * i
            parts.append('%s %s %d' % (color(payload[at:at + 14]), color(payload[at + 14:at + 28]),
                                       struct.unpack('<H', payload[at + 28:at + 30])[0]))
        return ' '.join(parts)
    if code == 334:
        expect(payload, 26, code)
        kind = struct.unpack('<H', payload[:2])[0]
        values = [fixed(payload[2 + 4 * i:6 + 4 * i]) for i in range(6)]
        return '334 %d %s' % (kind, ' '.join(values))
    if code == 335:
        expect(payload, 16, code)
        return '335 %s' % ' '.join(fixed(payload[4 * i:4 * i + 4]) for i in range(4))
    if code in POINT_CODES:
        count = struct.unpack('<H', payload[:2])[0]
        expect(payload, 2 + 10 * count, code)
        parts = ['%d %d' % (code, count)]
        for i in range(count):
            at = 2 + 10 * i
            flags = struct.unpack('<H', payload[at:at + 2])[0]
            parts.append('%d:%s,%s' % (flags, fixed(payload[at + 2:at + 6]), fixed(payload[at + 6:at + 10])))
        return ' '.join(parts)
    raise BadBlock('unknown token %d' % code)


def main(path):
    data = open(path, 'rb').read()
    at = 0
    while at < len(data):
        if len(data) - at < 4:
            print('ERROR block header cut at byte %d' % at)
            return 1
        code, words = struct.unpack('<HH', data[at:at + 4])
        size = 2 * words
        if size < 4 or at + size > len(data):
            print('ERROR block of %d words at byte %d' % (words, at))
            return 1
        payload = data[at + 4:at + size]
        try:
            # The payload is the block without its padding byte, if any:
            # every record layout is even but texts, whose NUL may be last.
            try:
                line = token_line(code, payload)
            except BadBlock:
                if size > 4 and payload[-1] == 0:
                    line = token_line(code, payload[:-1])
                else:
                    raise
        except BadBlock as error:
            print('ERROR %s' % error)
            return 1
        print(line)
        at += size
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
