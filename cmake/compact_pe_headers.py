#!/usr/bin/env python3
"""Rewrites a linked PE image in place with its headers moved to the front.

The linker writes a DOS program after the MZ header and rounds the headers up
to the file alignment; the stub's five section headers then just miss the first
512 bytes and the headers take 1024. Without the DOS program (the PE header
right behind the 64-byte MZ header) they fit in 512: every section's raw data
moves that much towards the start of the file. The sections' addresses in
memory, and so the code and every relocation, stay as they are; only the file
offsets in the section table, the size of the headers and the checksum change.
"""
import struct
import sys

MZ_HEADER_SIZE = 0x40
PE_OFFSET_FIELD = 0x3C
SIGNATURE_SIZE = 4
FILE_HEADER_SIZE = 20
SECTION_HEADER_SIZE = 40
# Offsets inside the optional header and a section header.
FILE_ALIGNMENT_AT = 36
SIZE_OF_HEADERS_AT = 60
CHECKSUM_AT = 64
RAW_DATA_POINTER_AT = 20


def round_up(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def pe_checksum(image, checksum_offset):
    total = 0
    padded = image + b"\0" * (len(image) % 2)
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    # The checksum field itself counts as zero.
    for (word,) in struct.iter_unpack("<H", image[checksum_offset:checksum_offset + 4]):
        total -= word
        if total < 0:
            total += 0xFFFF
    total = (total & 0xFFFF) + (total >> 16)
    return (total & 0xFFFF) + len(image)


def compact(image):
    pe = struct.unpack_from("<I", image, PE_OFFSET_FIELD)[0]
    if image[pe:pe + SIGNATURE_SIZE] != b"PE\0\0":
        raise SystemExit("not a PE image")
    if pe == MZ_HEADER_SIZE:
        return image
    sections, = struct.unpack_from("<H", image, pe + SIGNATURE_SIZE + 2)
    optional_size, = struct.unpack_from("<H", image, pe + SIGNATURE_SIZE + 16)
    optional = pe + SIGNATURE_SIZE + FILE_HEADER_SIZE
    alignment, = struct.unpack_from("<I", image, optional + FILE_ALIGNMENT_AT)
    old_size, = struct.unpack_from("<I", image, optional + SIZE_OF_HEADERS_AT)
    headers_end = optional + optional_size + sections * SECTION_HEADER_SIZE
    new_size = round_up(headers_end - pe + MZ_HEADER_SIZE, alignment)
    shift = old_size - new_size
    if shift <= 0:
        return image

    out = bytearray(image[:MZ_HEADER_SIZE])
    struct.pack_into("<I", out, PE_OFFSET_FIELD, MZ_HEADER_SIZE)
    out += image[pe:headers_end]
    out += b"\0" * (new_size - len(out))
    new_optional = MZ_HEADER_SIZE + SIGNATURE_SIZE + FILE_HEADER_SIZE
    struct.pack_into("<I", out, new_optional + SIZE_OF_HEADERS_AT, new_size)
    table = new_optional + optional_size
    for i in range(sections):
        at = table + i * SECTION_HEADER_SIZE + RAW_DATA_POINTER_AT
        pointer, = struct.unpack_from("<I", out, at)
        if pointer:
            struct.pack_into("<I", out, at, pointer - shift)
    out += image[old_size:]
    struct.pack_into("<I", out, new_optional + CHECKSUM_AT, 0)
    struct.pack_into("<I", out, new_optional + CHECKSUM_AT,
                     pe_checksum(bytes(out), new_optional + CHECKSUM_AT))
    return bytes(out)


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        image = f.read()
    compacted = compact(image)
    if compacted is not image:
        with open(path, "wb") as f:
            f.write(compacted)


if __name__ == "__main__":
    main()
