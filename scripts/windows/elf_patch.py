#!/usr/bin/env python3
"""Two in-place edits of the emulated Arm64 Wine's files (arm64-wine.sh).

  elf_patch.py interp FILE PATH        sets the ELF interpreter of FILE to PATH, which
                                       must fit in the field the file has for it
  elf_patch.py bytes FILE OLD NEW      replaces the byte string OLD (hex) by NEW (hex,
                                       the same length); OLD must occur exactly once

Either fails with a message and status 1 when the file is not what it expects, so that a
package whose bytes moved stops the set-up instead of being half mended.
"""
import struct
import sys

PT_INTERP = 3


def fail(message):
    print(f"elf_patch.py: {message}", file=sys.stderr)
    sys.exit(1)


def set_interpreter(path, interpreter):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        fail(f"{path} is not a 64-bit little-endian ELF file")
    (phoff,) = struct.unpack_from("<Q", data, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", data, 0x36)
    for i in range(phnum):
        entry = phoff + i * phentsize
        (kind,) = struct.unpack_from("<I", data, entry)
        if kind != PT_INTERP:
            continue
        (offset,) = struct.unpack_from("<Q", data, entry + 8)
        (size,) = struct.unpack_from("<Q", data, entry + 32)
        text = interpreter.encode() + b"\0"
        if len(text) > size:
            fail(f"{interpreter} does not fit in the {size} bytes of {path}'s interpreter field")
        data[offset:offset + size] = text.ljust(size, b"\0")
        with open(path, "wb") as f:
            f.write(data)
        return
    fail(f"{path} names no interpreter")


def replace_once(path, old_hex, new_hex):
    old, new = bytes.fromhex(old_hex), bytes.fromhex(new_hex)
    if len(old) != len(new):
        fail("the two byte strings differ in length")
    with open(path, "rb") as f:
        data = f.read()
    count = data.count(old)
    if count != 1:
        fail(f"{old_hex} occurs {count} times in {path}, not once")
    with open(path, "wb") as f:
        f.write(data.replace(old, new))


def main(argv):
    if len(argv) == 4 and argv[1] == "interp":
        set_interpreter(argv[2], argv[3])
    elif len(argv) == 5 and argv[1] == "bytes":
        replace_once(argv[2], argv[3], argv[4])
    else:
        fail("usage: elf_patch.py interp FILE PATH | bytes FILE OLD NEW")


if __name__ == "__main__":
    main(sys.argv)
