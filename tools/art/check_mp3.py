#!/usr/bin/env python3
"""Checks the framing of the music track.

The file must start with an MPEG-1 Layer III frame (no ID3v2 tag), hold only
frames of one bit rate and sample rate, the first of them an audio frame and
not a Xing/Info/LAME header, and end with a 128-byte ID3v1 tag.

Usage: check_mp3.py FILE [--bitrate 192] [--rate 44100] [--min-seconds 60]
"""
import argparse
import sys

BITRATES = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
RATES = [44100, 48000, 32000]


def fail(message):
    print("check_mp3: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("file")
    ap.add_argument("--bitrate", type=int, default=192)
    ap.add_argument("--rate", type=int, default=44100)
    ap.add_argument("--min-seconds", type=float, default=60.0)
    args = ap.parse_args()

    data = open(args.file, "rb").read()
    if data[:3] == b"ID3":
        fail("starts with an ID3v2 tag")
    if len(data) < 128 or data[-128:-125] != b"TAG":
        fail("does not end with an ID3v1 tag")
    audio = data[:-128]

    pos = frames = 0
    while pos < len(audio):
        if pos + 4 > len(audio):
            fail("truncated frame header at byte %d" % pos)
        h = int.from_bytes(audio[pos:pos + 4], "big")
        if h >> 21 != 0x7FF:
            fail("no frame sync at byte %d" % pos)
        version = (h >> 19) & 3
        layer = (h >> 17) & 3
        bitrate = BITRATES[(h >> 12) & 15] if ((h >> 12) & 15) < 15 else -1
        rate = RATES[(h >> 10) & 3] if ((h >> 10) & 3) < 3 else -1
        padding = (h >> 9) & 1
        if version != 3 or layer != 1:
            fail("frame %d at byte %d is not MPEG-1 Layer III" % (frames, pos))
        if bitrate != args.bitrate or rate != args.rate:
            fail("frame %d at byte %d: %d kbit/s, %d Hz" % (frames, pos, bitrate, rate))
        size = 144000 * bitrate // rate + padding
        if frames == 0:
            body = audio[pos:pos + size]
            for marker in (b"Xing", b"Info", b"LAME", b"VBRI"):
                if marker in body[:64]:
                    fail("first frame is a %s header" % marker.decode())
        pos += size
        frames += 1
    if pos != len(audio):
        fail("last frame overruns the ID3v1 tag")

    seconds = frames * 1152 / args.rate
    if seconds < args.min_seconds:
        fail("only %.1f s long" % seconds)
    tag = data[-128:]
    title = tag[3:33].rstrip(b"\0 ").decode("latin-1")
    artist = tag[33:63].rstrip(b"\0 ").decode("latin-1")
    print("%s: %d bytes, %d frames, %d kbit/s CBR, %d Hz, %.1f s, first bytes %s, ID3v1 '%s' / '%s'"
          % (args.file, len(data), frames, args.bitrate, args.rate, seconds,
             data[:2].hex().upper(), title, artist))


if __name__ == "__main__":
    main()
