#!/usr/bin/env python3
"""Levels of a raw recording of the game's mix (16-bit little-endian stereo at 44100 Hz).

    levels.py FILE TITLE_START TITLE_END STAGE_START [STAGE_END]

The marks are byte offsets into FILE (what its size was when that part of the run began).
Prints the full-scale counts over the whole file, the title music's RMS and the stage's
loudest second, all in dBFS, and answers 1 when one of the levels the mix must keep is missed.
"""
import array
import math
import sys

RATE = 44100
FULL = 32767
NEAR = FULL * 10 ** (-1 / 20)  # within 1 dB of full scale


def db(rms):
    return 20 * math.log10(rms / 32768) if rms > 0 else -math.inf


def rms(samples):
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples))


def main():
    path = sys.argv[1]
    marks = [int(m) // 4 * 2 for m in sys.argv[2:]]  # to sample offsets, on whole frames
    pcm = array.array("h")
    with open(path, "rb") as f:
        pcm.frombytes(f.read())
    if sys.byteorder != "little":
        pcm.byteswap()
    title = pcm[marks[0]:marks[1]]
    stage = pcm[marks[2]:marks[3] if len(marks) > 3 else len(pcm)]

    full = sum(1 for s in pcm if s >= FULL or s <= -FULL - 1)
    near = sum(1 for s in pcm if abs(s) >= NEAR)
    second = RATE * 2
    loudest = max((rms(stage[i:i + second]) for i in range(0, max(1, len(stage) - second + 1), second // 4)),
        default=0.0)
    title_db, loudest_db = db(rms(title)), db(loudest)
    print(f"recording      {len(pcm) / second:6.1f} s")
    print(f"at full scale  {full} samples")
    print(f"within 1 dB    {near} samples ({100.0 * near / max(1, len(pcm)):.4f} %)")
    print(f"title music    {title_db:6.1f} dBFS RMS over {len(title) / second:.1f} s")
    print(f"stage          {db(rms(stage)):6.1f} dBFS RMS over {len(stage) / second:.1f} s")
    print(f"loudest second {loudest_db:6.1f} dBFS RMS, {loudest_db - title_db:.1f} dB above the title music")

    missed = []
    if full > 0:
        missed.append("samples at full scale")
    if near > 0.00001 * len(pcm):
        missed.append("more than 0.001 % within 1 dB of full scale")
    if title_db < -30:
        missed.append("title music below -30 dBFS")
    if loudest_db - title_db > 14:
        missed.append("loudest second more than 14 dB above the title music")
    for m in missed:
        print("MISSED:", m)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
