"""CSV export and import against Python's csv module and mutagen: files tagged by
mutagen are exported by `quillory-cli csv-export` in each encoding and read by the csv
module with the values mutagen reads; the list is edited in Python, written by the csv
module in each encoding, imported by `quillory-cli csv-import`, and mutagen reads the
new values back while every other frame and the audio stay as they were."""
import atexit
import csv
import hashlib
import io
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from quillory_interop import CLI, Checker, make_audio, need, tmpdir  # noqa: E402

need("ffmpeg")
try:
    from mutagen.id3 import APIC, COMM, ID3, PRIV, TALB, TCOM, TIT2, TPE1, TXXX
except ImportError:
    print("skip: mutagen is not installed")
    sys.exit(0)

d = tmpdir()
atexit.register(lambda: shutil.rmtree(d, ignore_errors=True))
check = Checker()

base = os.path.join(d, "base.mp3")
make_audio(base, ["-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0"])

SONGS = [
    # name, title, artist, album, comment, composer
    ("01 桜.mp3", "桜の歌 \"春\"", "アーティスト,名", "アルバム", "一行目\n二行目", "作曲者"),
    ("02 Café.mp3", "Café 🎵", "Björk", "Noël, \"live\"", "😀 emoji", ""),
    ("03 한국.mp3", "한국어", "Ünïcödé", "", "", "Dvořák"),
]
FIELDS = [("タイトル", "TIT2"), ("アーティスト", "TPE1"), ("アルバム", "TALB"), ("コメント", "COMM"),
          ("作曲者", "TCOM")]


def text_of(tags, fid):
    if fid == "COMM":
        comms = [f for f in tags.getall("COMM") if f.desc == ""]
        return str(comms[0].text[0]) if comms and comms[0].text else ""
    f = tags.get(fid)
    return str(f.text[0]) if f is not None and f.text else ""


def audio_hash(path):
    with open(path, "rb") as f:
        data = f.read()
    start = 0
    if data[:3] == b"ID3":
        s = data[6:10]
        start = 10 + ((s[0] << 21) | (s[1] << 14) | (s[2] << 7) | s[3])
    return hashlib.sha256(data[start:]).hexdigest()


def make_song(name, title, artist, album, comment, composer):
    path = os.path.join(d, name)
    shutil.copy(base, path)
    tags = ID3()
    tags.add(TIT2(encoding=3, text=title))
    tags.add(TPE1(encoding=3, text=artist))
    if album:
        tags.add(TALB(encoding=3, text=album))
    if comment:
        tags.add(COMM(encoding=3, lang="jpn", desc="", text=comment))
    if composer:
        tags.add(TCOM(encoding=3, text=composer))
    tags.add(TXXX(encoding=3, desc="own", text="keep me"))
    tags.add(PRIV(owner="own", data=b"\xde\xad\xbe\xef"))
    tags.add(APIC(encoding=3, mime="image/png", type=3, desc="表紙", data=b"\x89PNG\r\n\x1a\nfake"))
    tags.save(path, v2_version=4)
    return path


def frames(path):
    """Every frame as mutagen sees it, keyed by its hash key."""
    return {k: repr(v) for k, v in ID3(path).items()}


def run(*args, expect=0):
    out = subprocess.run([CLI, *args], capture_output=True)
    if out.returncode != expect:
        check.failures.append(f"{args[0]} {args[1:]}: exit {out.returncode}, "
                              f"stderr {out.stderr.decode('utf-8', 'replace')}")
    return out


def fresh_songs():
    return [make_song(*s) for s in SONGS]


# ---- Export read by the csv module ----
ENCODINGS = [("utf16", [], "utf-16-le"), ("utf16", ["--bom"], "utf-16"), ("utf8", [], "utf-8"),
             ("utf8", ["--bom"], "utf-8-sig")]
paths = fresh_songs()
for enc, extra, codec in ENCODINGS:
    for quote in ([], ["--quote"]):
        out = os.path.join(d, "export.csv")
        run("csv-export", "--output", out, "--encoding", enc, *extra, *quote,
            "--items", "title,artist,album,comment,composer,path", *paths)
        with open(out, "rb") as f:
            raw = f.read()
        check.eq(f"{enc}{extra}{quote} mark", raw[:2] == b"\xff\xfe" or raw[:3] == b"\xef\xbb\xbf", bool(extra))
        rows = list(csv.reader(io.StringIO(raw.decode(codec), newline="")))
        check.eq(f"{enc}{extra}{quote} header", rows[0], [c for c, _ in FIELDS] + ["ファイル名"])
        for path, row in zip(paths, rows[1:]):
            tags = ID3(path)
            check.eq(f"{enc}{extra}{quote} {os.path.basename(path)}", row,
                     [text_of(tags, fid) for _, fid in FIELDS] + [path])

# Shift-JIS: the Japanese song goes through; the others are refused with their fields named.
out = os.path.join(d, "sjis.csv")
r = run("csv-export", "--output", out, "--items", "title,artist,comment,name", paths[0])
with open(out, "rb") as f:
    rows = list(csv.reader(io.StringIO(f.read().decode("cp932"), newline="")))
check.eq("sjis row", rows[1], [SONGS[0][1], SONGS[0][2], SONGS[0][4], SONGS[0][0]])
os.remove(out)
r = run("csv-export", "--output", out, paths[1], expect=1)
check.eq("sjis refused: nothing written", os.path.exists(out), False)
check.eq("sjis refused: the title is named", "タイトル: Shift-JIS" in r.stderr.decode("utf-8"), True)

# ---- Lists written by the csv module, imported ----
EDITS = {
    "01 桜.mp3": {"タイトル": "新しい \"題名\", です", "コメント": "行1\r\n行2"},
    "02 Café.mp3": {"タイトル": "Crème brûlée 🍮", "アーティスト": ""},
    "03 한국.mp3": {"アルバム": "Ålbum «x»", "作曲者": "작곡가 🎼"},
}
WRITES = [("utf-8", "utf-8"), ("utf-8-sig", "utf-8-sig"), ("utf-16", "utf-16"), ("utf-16-le", "utf-16-le")]
for codec, _ in WRITES:
    paths = fresh_songs()
    before = {p: frames(p) for p in paths}
    audio = {p: audio_hash(p) for p in paths}
    out = os.path.join(d, "export.csv")
    run("csv-export", "--output", out, "--encoding", "utf8", "--items", "name,title,artist,album,comment,composer",
        *paths)
    with open(out, encoding="utf-8", newline="") as f:
        table = list(csv.DictReader(f))
    for row in table:
        row.update(EDITS[row["ファイル名"]])
    edited = os.path.join(d, "edited.csv")
    with open(edited, "w", encoding=codec, newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(table[0].keys()))
        w.writeheader()
        w.writerows(table)
    r = run("csv-import", "--v2", edited, *paths)
    changes = [line.split("\t") for line in r.stdout.decode("utf-8").splitlines()]
    check.eq(f"{codec}: one line per change", len(changes), sum(len(e) for e in EDITS.values()))
    captions = [c for c, _ in FIELDS]
    for song, path in zip(SONGS, paths):
        name = song[0]
        tags = ID3(path)
        want = dict(zip(captions, song[1:]))
        want.update(EDITS[name])
        for caption, fid in FIELDS:
            check.eq(f"{codec}: {name} {fid}", text_of(tags, fid), want[caption])
        # Every frame not edited is still there as it was.
        edited_ids = {fid for caption, fid in FIELDS if caption in EDITS[name]}
        after = frames(path)
        for key, value in before[path].items():
            if key.split(":")[0] in edited_ids:
                continue
            check.eq(f"{codec}: {name} kept {key}", after.get(key), value)
        check.eq(f"{codec}: {name} audio", audio_hash(path), audio[path])
    # The same list again changes nothing.
    r = run("csv-import", "--v2", edited, *paths)
    check.eq(f"{codec}: second import", r.stdout.decode("utf-8"), "")

# A list in Shift-JIS as a Japanese spreadsheet saves it.
paths = fresh_songs()
sjis = os.path.join(d, "sjis-in.csv")
with open(sjis, "w", encoding="cp932", newline="") as f:
    w = csv.writer(f)
    w.writerow(["ファイル名", "タイトル", "作曲者"])
    w.writerow(["01 桜.mp3", "ＳＪＩＳ　の～題名", "作曲, 者"])
run("csv-import", "--v2", sjis, *paths)
tags = ID3(paths[0])
check.eq("sjis import title", text_of(tags, "TIT2"), "ＳＪＩＳ　の～題名")
check.eq("sjis import composer", text_of(tags, "TCOM"), "作曲, 者")
check.eq("sjis import leaves the others", text_of(ID3(paths[1]), "TIT2"), SONGS[1][1])

check.finish()
