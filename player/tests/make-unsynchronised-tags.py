#!/usr/bin/env python3
"""Writes AUDIO (an MP3 file, its own ID3v2 tag left out) behind an unsynchronised ID3v2 tag that
no Debian tool writes: version 2.3 unsynchronised as a whole, or version 2.4 frame by frame, one
frame with a data length before its content. The texts hold FF bytes in every place where the
scheme stuffs a zero: after a UTF-16 byte-order mark, inside "ÿ" (FF 00 in UTF-16 little-endian)
and at a frame's end.

usage: make-unsynchronised-tags.py AUDIO OUTPUT {2.3|2.4}
"""
import struct
import sys

TITLE = "Grüße ÿ 東京"
ARTIST = "Ærø Ensemble"


def unsynchronised(data):
    stored = bytearray()
    for i, byte in enumerate(data):
        stored.append(byte)
        if byte == 0xFF and (i + 1 == len(data) or data[i + 1] == 0 or data[i + 1] >= 0xE0):
            stored.append(0)
    return bytes(stored)


def syncsafe(number):
    return bytes([number >> 21 & 0x7F, number >> 14 & 0x7F, number >> 7 & 0x7F, number & 0x7F])


def utf16(text):
    return b"\x01\xff\xfe" + text.encode("utf-16-le")


def frame_v23(frame_id, content):
    return frame_id.encode() + struct.pack(">I", len(content)) + b"\0\0" + content


UNSYNCHRONISED, DATA_LENGTH = 0x02, 0x01


def frame_v24(frame_id, content, flags):
    stored = unsynchronised(content) if flags & UNSYNCHRONISED else content
    if flags & DATA_LENGTH:
        stored = syncsafe(len(content)) + stored
    return frame_id.encode() + syncsafe(len(stored)) + bytes([0, flags]) + stored


def tag(major, flags, body):
    return b"ID3" + bytes([major, 0, flags]) + syncsafe(len(body)) + body


def main():
    audio_path, output, version = sys.argv[1:4]
    audio = open(audio_path, "rb").read()
    if audio.startswith(b"ID3"):
        audio = audio[10 + (audio[6] << 21 | audio[7] << 14 | audio[8] << 7 | audio[9]):]
    padding = bytes(16)
    if version == "2.3":
        frames = frame_v23("TIT2", utf16(TITLE)) + frame_v23("TPE1", utf16(ARTIST)) + frame_v23("TALB", b"\0Caf\xe9 \xff") + frame_v23("TRCK", b"\x007")
        written = tag(3, 0x80, unsynchronised(frames) + padding)
    else:
        frames = (frame_v24("TIT2", utf16(TITLE), UNSYNCHRONISED | DATA_LENGTH) + frame_v24("TPE1", utf16(ARTIST), UNSYNCHRONISED)
                  + frame_v24("TALB", b"\x03" + "Ünïcode ÿ".encode(), 0) + frame_v24("TRCK", b"\x009", 0))
        written = tag(4, 0, frames + padding)
    with open(output, "wb") as out:
        out.write(written + audio)


main()
