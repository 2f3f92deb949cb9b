#!/usr/bin/python3
"""A large corpus made of hard links to a smaller one: N names, 1,000 to a folder, each
a link to one file of SOURCE in turn (the same tags repeat, the paths do not).

usage: link_corpus.py SOURCE DIR N"""
import os
import sys

source, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
stamp = os.path.join(out, f".links-{n}")
if os.path.exists(stamp):
    sys.exit(0)
files = sorted(os.path.join(dp, f) for dp, _, fs in os.walk(source) for f in fs if f.endswith(".mp3"))
if not files:
    sys.exit(f"link_corpus.py: no .mp3 files in {source}")
for i in range(n):
    folder = os.path.join(out, f"{i // 1000:03d}")
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, f"{i:06d} {os.path.basename(files[i % len(files)])}")
    if not os.path.exists(target):
        os.link(files[i % len(files)], target)
open(stamp, "w").close()
