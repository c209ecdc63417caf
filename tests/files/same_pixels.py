#!/usr/bin/python3
"""Compares two pictures pixel for pixel (python3-pil).

Usage: same_pixels.py A B. Exits 0 when both have the same size and every pixel the
same colour; otherwise prints the sizes or the first pixel that differs, and exits 1.
"""
import sys

from PIL import Image


def main(a_path, b_path):
    a = Image.open(a_path).convert("RGB")
    b = Image.open(b_path).convert("RGB")
    if a.size != b.size:
        print(f"sizes differ: {a.size} and {b.size}")
        return 1
    width = a.size[0]
    for i, (pa, pb) in enumerate(zip(a.getdata(), b.getdata())):
        if pa != pb:
            print(f"pixel ({i % width}, {i // width}) differs: {pa} and {pb}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
