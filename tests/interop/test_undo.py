"""Undo against an independent reader: mutagen writes ID3v2.3/2.4 + ID3v1 MP3 files and
a WMA file (ffmpeg makes the audio); the unit-test binary (driven through
QUILLORY_UNDO_DIR) reads them into rows, edits every field in memory on the v2 and the
v1 side, undoes each field, and writes the rows' texts out. Every undone text must be
what mutagen reads from the file, and no change mark may be left."""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from quillory_interop import CLI, Checker, make_audio, need, tmpdir  # noqa: E402

need("ffmpeg")
try:
    from mutagen.asf import ASF
    from mutagen.id3 import COMM, ID3, TALB, TCOM, TCON, TIT2, TPE1, TPOS, TRCK, TYER, USLT, ParseID3v1
except ImportError:
    print("skip: mutagen is not installed")
    sys.exit(0)

binary = os.environ.get("QUILLORY_UNIT_TESTS") or os.path.join(os.path.dirname(CLI), "tests", "quillory_unit_tests")
if not os.path.exists(binary):
    print("skip: the unit-test binary is not built")
    sys.exit(0)

check = Checker()
d = tmpdir()
music = os.path.join(d, "music")
os.makedirs(music)
base = os.path.join(d, "base.mp3")
make_audio(base, ["-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", "-write_xing", "0"])


def mp3(name, version, title, artist, album, year, comment, genre, track, composer, discset, lyrics):
    path = os.path.join(music, name)
    shutil.copy(base, path)
    tag = ID3()
    tag.add(TIT2(encoding=1, text=title))
    tag.add(TPE1(encoding=1, text=artist))
    tag.add(TALB(encoding=1, text=album))
    tag.add(TCON(encoding=1, text=genre))
    tag.add(TRCK(encoding=0, text=track))
    if version == 3:
        tag.add(TYER(encoding=0, text=year))
    else:
        from mutagen.id3 import TDRC
        tag.add(TDRC(encoding=3, text=year))
    tag.add(COMM(encoding=1, lang="jpn", desc="", text=comment))
    tag.add(TCOM(encoding=1, text=composer))
    tag.add(TPOS(encoding=0, text=discset))
    tag.add(USLT(encoding=1, lang="jpn", desc="", text=lyrics))
    tag.save(path, v2_version=version, v1=2)


mp3("a23.mp3", 3, "題名ひとつ", "歌手", "盤", "1999", "メモ", "Rock", "3/12", "作曲家", "1/2", "歌詞の行")
mp3("b24.mp3", 4, "Title two", "Band", "Album", "2004", "note", "Jazz", "7", "Composer", "2/2", "words")

wma = os.path.join(music, "c.wma")
make_audio(wma, ["-c:a", "wmav2", "-b:a", "64k"])
a = ASF(wma)
a["Title"] = ["WMA の題名"]
a["Author"] = ["WMA 歌手"]
a["WM/AlbumTitle"] = ["WMA 盤"]
a["WM/Genre"] = ["Pop"]
a["WM/Year"] = ["2010"]
a["Description"] = ["説明"]
a["WM/Composer"] = ["作曲"]
a["WM/PartOfSet"] = ["1/3"]
a["WM/Lyrics"] = ["WMA 歌詞"]
a.save()

out = os.path.join(d, "rows.json")
env = dict(os.environ, QUILLORY_UNDO_DIR=music, QUILLORY_UNDO_OUT=out)
run = subprocess.run([binary, "--gtest_filter=UndoInterop.*"], env=env, capture_output=True, timeout=300)
text = run.stdout.decode(errors="replace")
check.eq("unit run", run.returncode, 0)
check.eq("undo ran", "[  PASSED  ] 1 test" in text and "SKIPPED" not in text, True)
if run.returncode != 0:
    print(text[-3000:])
    sys.exit(1)
with open(out, encoding="utf-8") as f:
    rows = json.load(f)


def v2_expected(path):
    if path.endswith(".wma"):
        t = ASF(path)

        def s(k):
            return str(t[k][0]) if k in t else ""
        return {"TIT2": s("Title"), "TPE1": s("Author"), "TALB": s("WM/AlbumTitle"), "TCON": s("WM/Genre"),
                "TYER": s("WM/Year"), "COMM": s("Description"), "TCOM": s("WM/Composer"),
                "TPOS": s("WM/PartOfSet"), "USLT": s("WM/Lyrics"), "TRCK": s("WM/TrackNumber")}
    t = ID3(path)

    def s(k):
        return str(t.getall(k)[0]) if t.getall(k) else ""
    year = s("TYER") or s("TDRC")
    return {"TIT2": s("TIT2"), "TPE1": s("TPE1"), "TALB": s("TALB"), "TCON": s("TCON"), "TRCK": s("TRCK"),
            "TYER": year, "COMM": s("COMM"), "TCOM": s("TCOM"), "TPOS": s("TPOS"), "USLT": s("USLT")}


def v1_expected(path):
    with open(path, "rb") as f:
        f.seek(-128, 2)
        v1 = ParseID3v1(f.read(128))

    def s(k):
        return str(v1[k]) if k in v1 else ""
    return {"TIT2": s("TIT2"), "TPE1": s("TPE1"), "TALB": s("TALB"), "TYER": s("TDRC"), "COMM": s("COMM")}


check.eq("rows", len(rows), 6)
for key, row in sorted(rows.items()):
    side, name = key.split("/", 1)
    path = os.path.join(music, name)
    if side == "v1" and name.endswith(".wma"):
        continue  # a WMA file has no ID3v1 block; its empty fields are not mutagen's to judge
    expected = v2_expected(path) if side == "v2" else v1_expected(path)
    for frame, value in expected.items():
        if frame not in row:
            continue
        check.eq(f"{key} {frame}", row[frame], value)
    check.eq(f"{key} v1 mask", row["mask1"], "0")
    check.eq(f"{key} v2 mask", row["mask2"], "0")

check.finish()
