#!/usr/bin/python3
"""Times converting N corpus files from ID3v2.3 Shift-JIS to ID3v2.4 UTF-8 with
`quillory-cli convert` against TagLib saving the same files as ID3v2.4, as whole
processes on fresh copies (warm page cache, best of several runs). The Shift-JIS
files are made once from the corpus with quillory-cli itself. The corpus tags have
padding, so both mostly patch the tags in place; a second line times whole-file
rewrites: `quillory-cli delete --v2 --rebuild` (every file rewritten, flushed
together) against TagLib saving a title longer than any padding. Prints files per
second, both times and the ratio.

usage: convert_bench.py CLI TAGLIB_WRITER CORPUS_DIR [N] [RUNS]"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

cli, writer, corpus = sys.argv[1:4]
n = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
runs = int(sys.argv[5]) if len(sys.argv) > 5 else 3

files = sorted(os.path.join(r, f) for r, _, fs in os.walk(corpus) for f in fs if f.endswith(".mp3"))[:n]
if len(files) < n:
    sys.exit(f"convert_bench: the corpus has only {len(files)} files")
work = tempfile.mkdtemp(prefix="quillory-convert-bench-")
env = dict(os.environ)
env["XDG_CONFIG_HOME"] = os.path.join(work, ".config")  # default settings

sjis = os.path.join(work, "sjis")
os.makedirs(sjis)
for i, f in enumerate(files):
    shutil.copyfile(f, os.path.join(sjis, f"{i:05d}.mp3"))
subprocess.run([cli, "convert", "--to", "2.3", "--encoding", "sjis", sjis], stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL, env=env)


def fresh_copy():
    target = os.path.join(work, "files")
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(sjis, target)
    return target


def best(make_cmd):
    times = []
    for _ in range(runs):
        target = fresh_copy()
        subprocess.run(["sync"])
        t = time.perf_counter()
        subprocess.run(make_cmd(target), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        times.append(time.perf_counter() - t)
    return min(times)


try:
    q = best(lambda d: [cli, "convert", "--to", "2.4", "--encoding", "utf8", d])
    t = best(lambda d: [writer, "--v24", d])
    print(f"convert 2.3 Shift-JIS -> 2.4 UTF-8, {n} files: quillory {q:.2f} s ({n / q:.0f} files/s)   "
          f"taglib {t:.2f} s ({n / t:.0f} files/s)   time ratio quillory/taglib: {q / t:.2f}")
    q = best(lambda d: [cli, "delete", "--v2", "--rebuild", "--yes-all", "-o", "ver id=3", "-o", "lng id=2", d])
    t = best(lambda d: [writer, "長い題名" * 150, d])
    print(f"whole rewrites (rebuild / long title), {n} files: quillory {q:.2f} s ({n / q:.0f} files/s)   "
          f"taglib {t:.2f} s ({n / t:.0f} files/s)   time ratio quillory/taglib: {q / t:.2f}")
finally:
    shutil.rmtree(work, ignore_errors=True)
