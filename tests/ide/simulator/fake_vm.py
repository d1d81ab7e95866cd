#!/usr/bin/python3
"""A stand-in for ZorvVM's side of the simulated board: creates the shared
block under the given name (/dev/shm, mode 0600, 6,606 bytes) the way the VM
does, fills it with the board the simulator tests expect, prints "ready" and
then obeys one command per line on standard input:
  get OFFSET / get16 OFFSET     print the byte / 16-bit value there
  set OFFSET VALUE              write one byte
  shrink                        cut the block to 100 bytes
  alive 0                       clear `alive`, as a VM that ends
  quit                          unlink the block and end
"""
import os
import struct
import sys

SIZE = 6606
MAGIC = 0x5A4F5256


def pin(p):
    return 5 + 5 * p


def channel(c):
    return 254 + 8 * c


def strip(s):
    return 382 + 10 * s


PIXELS = 462


def build():
    block = bytearray(SIZE)
    block[4] = 1
    for p in range(49):
        block[pin(p) + 4] = 255
    for c in range(16):
        block[channel(c) + 7] = 255

    def set_pin(p, mode, level, analog=0, ch=255):
        struct.pack_into("<BBHB", block, pin(p), mode, level, analog, ch)

    def set_channel(c, p, frequency, resolution, duty):
        struct.pack_into("<IBHB", block, channel(c), frequency, resolution, duty, p)
        set_pin(p, 3, 0, duty, c)

    set_channel(0, 2, 1000, 8, 255)   # Red LED at full duty (1 kHz)
    set_channel(1, 5, 2, 8, 128)      # a slow channel on the scope (2 Hz)
    set_pin(4, 5, 0)                  # push button on a pull-up pin, held down
    set_pin(12, 1, 0)                 # digital input, toggled from the list
    set_pin(13, 1, 0)                 # switch
    # Pins 34..36 (knob, temperature, signal generator) are only read with
    # aread: their mode stays 0.
    set_pin(27, 3, 1)                 # digital output, high
    # A 64-LED strip on pin 18 in slot 0, shown once.
    struct.pack_into("<BBHBBBBH", block, strip(0), 1, 18, 64, 255, 1, 0, 0, 0)
    for i in range(64):
        block[PIXELS + 3 * i:PIXELS + 3 * i + 3] = bytes(((i * 4) & 255, 255 - i * 4, (i * 16) & 255))
    struct.pack_into("<I", block, 0, MAGIC)
    return block


def main():
    name = sys.argv[1]
    path = "/dev/shm/" + name.lstrip("/")
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600)
    try:
        os.fchmod(fd, 0o600)
        os.ftruncate(fd, SIZE)
        os.pwrite(fd, bytes(build()), 0)
        print("ready", flush=True)
        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            if words[0] == "get":
                print(os.pread(fd, 1, int(words[1]))[0], flush=True)
            elif words[0] == "get16":
                print(struct.unpack("<H", os.pread(fd, 2, int(words[1])))[0], flush=True)
            elif words[0] == "set":
                os.pwrite(fd, bytes((int(words[2]),)), int(words[1]))
                print("ok", flush=True)
            elif words[0] == "shrink":
                os.ftruncate(fd, 100)
                print("ok", flush=True)
            elif words[0] == "alive":
                os.pwrite(fd, bytes((int(words[1]),)), 4)
                print("ok", flush=True)
            elif words[0] == "quit":
                break
    finally:
        os.close(fd)
        os.unlink(path)


if __name__ == "__main__":
    main()
