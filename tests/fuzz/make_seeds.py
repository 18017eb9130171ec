#!/usr/bin/env python3
"""Writes the seed corpus of the decoder fuzz targets into corpus/<target>/.

Deflate seeds are made with Python's zlib; shrink, reduce and implode seeds
are the data of small entries of the reference archives (hwzip and PKZIP
output, see shared/vectors/README.md), behind the header each target reads.

    tests/fuzz/make_seeds.py [VECTORS_FOLDER]
"""
import os
import struct
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
VECTORS = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "..", "shared", "vectors")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def raw_deflate(data, level, strategy=zlib.Z_DEFAULT_STRATEGY, wbits=15):
    c = zlib.compressobj(level, zlib.DEFLATED, -wbits, 8, strategy)
    return c.compress(data) + c.flush()


def entry_data(archive, info):
    with open(archive, "rb") as f:
        f.seek(info.header_offset)
        header = f.read(30)
        name_len, extra_len = struct.unpack("<HH", header[26:30])
        f.seek(info.header_offset + 30 + name_len + extra_len)
        return f.read(info.compress_size)


def size3(n):
    return struct.pack("<I", n)[:3]


text = b"".join(b"line %d of the seed text, with some repeats repeats repeats\n" % i for i in range(60))
for level in (0, 1, 6, 9):
    write("fuzz_inflate", "text_level%d" % level, raw_deflate(text, level))
write("fuzz_inflate", "fixed", raw_deflate(text, 6, zlib.Z_FIXED))
write("fuzz_inflate", "rle", raw_deflate(b"a" * 3000 + b"b" * 300, 9, zlib.Z_RLE))
write("fuzz_inflate", "huffman", raw_deflate(bytes(range(256)) * 4, 9, zlib.Z_HUFFMAN_ONLY))
write("fuzz_inflate", "window9", raw_deflate(text * 3, 9, zlib.Z_DEFAULT_STRATEGY, 9))
write("fuzz_inflate", "empty", raw_deflate(b"", 6))

SMALL = 2500  # compressed bytes at most
seen = set()
for archive in sorted(os.listdir(VECTORS)):
    if not archive.endswith(".zip"):
        continue
    path = os.path.join(VECTORS, archive)
    try:
        infos = zipfile.ZipFile(path).infolist()
    except zipfile.BadZipFile:
        continue
    for info in infos:
        method, flags = info.compress_type, info.flag_bits
        if method not in (1, 2, 3, 4, 5, 6) or flags & 1 or info.compress_size > SMALL:
            continue
        data = entry_data(path, info)
        if (method, flags, data) in seen:
            continue
        seen.add((method, flags, data))
        name = "%s_%s" % (archive[:-4], info.filename.replace("/", "_"))
        size = size3(min(info.file_size, 1 << 20))
        if method == 1:
            write("fuzz_unshrink", name, size + data)
        elif method == 6:
            write("fuzz_explode", name, bytes([flags & 6]) + size + data)
        else:
            write("fuzz_unreduce", name, bytes([method - 2]) + size + data)
