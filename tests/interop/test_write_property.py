"""Writing as a property: for every writable peer sample and a few files made by
mutagen and ffmpeg, in every write mode, `quillory-cli set` either writes (exit 0)
or refuses with a reason on stderr and leaves the file byte for byte; after a write
the edited field reads back, every other frame or attribute that mutagen sees is as
it was, and ffmpeg decodes the same audio."""
import atexit
import glob
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from quillory_interop import CLI, PEER, Checker, audio_md5, make_audio, need, tmpdir  # noqa: E402

need("ffmpeg")
try:
    import mutagen
    from mutagen.id3 import ID3, TALB, TIT2, TPE1, TXXX, COMM
except ImportError:
    print("skip: mutagen is not installed")
    sys.exit(0)

d = tmpdir()
atexit.register(lambda: shutil.rmtree(d, ignore_errors=True))
check = Checker()
src_dir = os.path.join(d, "sources")
os.makedirs(src_dir)


def made(name):
    return os.path.join(src_dir, name)


# --- files made here ----------------------------------------------------------------------
make_audio(made("plain.mp3"), ["-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0"])
for version in (3, 4):
    shutil.copy(made("plain.mp3"), made(f"mutagen_v2{version}.mp3"))
    tag = ID3()
    tag.add(TIT2(encoding=1, text="古い題名"))
    tag.add(TPE1(encoding=3 if version == 4 else 1, text="歌手"))
    tag.add(TALB(encoding=0, text="album"))
    tag.add(TXXX(encoding=1, desc="独自", text="値"))
    tag.add(COMM(encoding=1, lang="jpn", desc="", text="コメント"))
    tag.save(made(f"mutagen_v2{version}.mp3"), v2_version=version)
if PEER and os.path.exists(os.path.join(PEER, "mutagen", "id3v23_unsynch.id3")):
    # An unsynchronised ID3v2.3 tag from mutagen's suite in front of our audio.
    with open(os.path.join(PEER, "mutagen", "id3v23_unsynch.id3"), "rb") as f:
        unsync = f.read()
    with open(made("plain.mp3"), "rb") as f:
        audio_bytes = f.read()
    with open(made("mutagen_v23_unsync.mp3"), "wb") as f:
        f.write(unsync + audio_bytes)
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=22050", "-t", "1",
                "-c:a", "pcm_s16le", "-metadata", "title=old", "-metadata", "artist=someone",
                "-metadata", "comment=kept", made("ffmpeg_info.wav")], check=True)
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=22050", "-t", "1",
                "-c:a", "wmav2", "-b:a", "64k", "-metadata", "title=old", "-metadata", "album=kept album",
                made("ffmpeg.wma")], check=True)

sources = sorted(glob.glob(os.path.join(src_dir, "*")))
if PEER and os.path.isdir(PEER):
    for pattern in ("*/*.mp3", "*/*.wav", "*/*.wma"):
        sources += sorted(glob.glob(os.path.join(PEER, pattern)))
else:
    print("peer samples absent: only the files made here")

# --- what is compared --------------------------------------------------------------------
TITLE = "朝の歌"
ONE_WAY = "波〜浜"  # U+301C: Shift-JIS has no way back to it


def kind_of(path):
    return os.path.splitext(path)[1].lower()


def v1_latin(text):
    return text.encode("cp932").decode("latin-1")


# Modes: (name, options, title, kinds it applies to). New tags follow "ver id" and "lng id".
MODES = [
    ("v1", ["--v1"], TITLE, (".mp3", ".wav", ".wma")),
    ("v2", ["--v2"], TITLE, (".mp3", ".wav", ".wma")),
    ("both", ["--both"], TITLE, (".mp3", ".wav", ".wma")),
    ("v2.4 new", ["--v2", "-o", "ver id=3"], TITLE, (".mp3",)),
    ("v2.2 new", ["--v2", "-o", "ver id=1"], TITLE, (".mp3",)),
    ("sjis", ["--v2", "-o", "lng id=0"], TITLE, (".mp3",)),
    ("sjis one-way", ["--v2", "-o", "lng id=0"], ONE_WAY, (".mp3",)),
    ("utf16", ["--v2", "-o", "lng id=1"], TITLE, (".mp3",)),
    ("utf8", ["--v2", "-o", "lng id=2"], TITLE, (".mp3",)),
]

# The key of the title in mutagen's view of each kind (WAVE: its "id3 " chunk, which we
# never edit; INFO is read below).
TITLE_KEY = {".mp3": "TIT2", ".wma": "Title", ".wav": None}


def mutagen_tags(path):
    """mutagen's tags of the file; for an MP3 whose audio mutagen cannot sync, its ID3 tag."""
    try:
        f = mutagen.File(path)
        return f.tags if f is not None else None
    except Exception:
        if kind_of(path) != ".mp3":
            raise
        return ID3(path)


def tags_of(path):
    """Every frame or attribute mutagen sees, as key -> printable value."""
    try:
        tags = mutagen_tags(path)
    except Exception as e:  # a broken sample: mutagen's own verdict is what we compare
        return {"<error>": type(e).__name__}
    if tags is None:
        return {}
    out = {}
    for key in tags.keys():
        value = tags[key]
        out[key] = repr(value) if not isinstance(value, list) else repr([repr(v) for v in value])
    return out


def v1_title(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 128 or data[-128:-125] != b"TAG":
        return None
    return data[-125:-95].split(b"\0")[0].decode("cp932", "replace").rstrip(" ")


def info_title(path):
    """INAM of the first LIST/INFO chunk, walking the top-level chunks."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 12
    while pos + 12 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if cid == b"LIST" and data[pos + 8:pos + 12] == b"INFO":
            sub, end = pos + 12, min(pos + 8 + size, len(data))
            while sub + 8 <= end:
                sid, ssize = data[sub:sub + 4], struct.unpack("<I", data[sub + 4:sub + 8])[0]
                if sid == b"INAM":
                    return data[sub + 8:sub + 8 + ssize].split(b"\0")[0].decode("cp932", "replace")
                sub += 8 + ssize + (ssize & 1)
            return None
        pos += 8 + size + (size & 1)
    return None


def sjis_reading(title):
    """How others read a title the program keeps in Shift-JIS (encoding 0 is Latin-1 to them)."""
    try:
        return v1_latin(title)
    except UnicodeEncodeError:
        return None


def mp3_title(path):
    try:
        tags = mutagen_tags(path)
    except Exception:
        return None
    frame = tags.get("TIT2") if tags is not None else None
    return [str(t) for t in frame.text] if frame is not None else []


def wma_title(path):
    f = mutagen.File(path)
    values = f.tags.get("Title", []) if f is not None and f.tags is not None else []
    return [str(v) for v in values]


def ffprobe_title(path):
    """The title as ffprobe shows it, or None when ffprobe cannot read the file."""
    r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "json", path],
                       capture_output=True)
    if r.returncode != 0:
        return None
    tags = json.loads(r.stdout or b"{}").get("format", {}).get("tags", {})
    return next((v for k, v in tags.items() if k.lower() == "title"), "")


def listed_title(path):
    out = subprocess.run([CLI, "list", "--json", path], capture_output=True).stdout.decode().splitlines()
    return json.loads(out[0])["ColTitle"] if out else None


def title_reads_back(path, kind, mode, title):
    ok = True
    if mode in ("v1", "both") and kind != ".wav":
        ok &= v1_title(path) == title
    if mode != "v1":
        if kind == ".wav":
            ok &= info_title(path) == title
        elif kind == ".wma":
            ok &= wma_title(path) == [title]
        else:
            ok &= mp3_title(path) in ([title], [sjis_reading(title)])
    return ok


# --- the run -----------------------------------------------------------------------------
runs = written = refused = 0
work = os.path.join(d, "work")
os.makedirs(work)
for src in sources:
    kind = kind_of(src)
    label = os.path.relpath(src, PEER) if PEER and src.startswith(PEER) else os.path.basename(src)
    for mode, options, title, kinds in MODES:
        if kind not in kinds:
            continue
        name = f"{label} [{mode}]"
        path = os.path.join(work, "f" + kind)
        for stale in glob.glob(os.path.join(work, "*")):
            os.remove(stale)
        shutil.copyfile(src, path)  # the samples are shared read-only; the copy is ours
        with open(path, "rb") as f:
            before_bytes = f.read()
        before_tags = tags_of(path)
        before_audio = audio_md5(path)
        probed_before = ffprobe_title(path) is not None
        r = subprocess.run([CLI, "set", *options, "-o", "chgext=0", f"title={title}", "--", path],
                           capture_output=True)
        runs += 1
        stderr = r.stderr.decode("utf-8", "replace").strip()
        left = glob.glob(os.path.join(work, "*"))
        if len(left) != 1:
            check.failures.append(f"{name}: files after the write: {left}")
            continue
        path = left[0]
        with open(path, "rb") as f:
            after_bytes = f.read()
        if r.returncode != 0:
            check.eq(f"{name} refused: a reason on stderr", bool(stderr), True)
            if after_bytes == before_bytes or mode != "both":
                refused += 1
                check.eq(f"{name} refused: file unchanged", after_bytes == before_bytes, True)
                continue
            # The tag side was written and the ID3v1 block refused (said on stderr):
            # what was written is checked as a --v2 write.
            mode = "v2"

        written += 1
        if mode == "v1" and kind == ".wav":
            check.eq(f"{name} WAVE holds no ID3v1 block", after_bytes == before_bytes, True)
            continue
        after_tags = tags_of(path)
        if "<error>" in before_tags and "<error>" in after_tags:
            # Neither before nor after can mutagen read this sample (a tag cut short
            # with no audio): the ID3v2 title is taken from our own listing.
            ok = mode == "v1" or listed_title(path) == title
            if mode in ("v1", "both") and kind != ".wav":
                ok &= v1_title(path) == title
            check.eq(f"{name} title lists back (stderr {stderr!r})", ok, True)
        else:
            check.eq(f"{name} title reads back (stderr {stderr!r})",
                     title_reads_back(path, kind, mode, title), True)
        # The edited field, in every spelling one file holds it (ffmpeg's WMA has both
        # "Title" and "title"; setting the field replaces every copy).
        skip = {k for k in set(before_tags) | set(after_tags)
                if TITLE_KEY[kind] and k.lower() == TITLE_KEY[kind].lower()} if mode != "v1" or kind == ".mp3" else set()
        if "<error>" in before_tags:  # mutagen could not read it before: nothing to keep
            before_tags = after_tags = {}
        for key in sorted((set(before_tags) | set(after_tags)) - skip):
            check.eq(f"{name} kept {key}", after_tags.get(key), before_tags.get(key))
        check.eq(f"{name} audio", audio_md5(path), before_audio)
        if probed_before and mode != "v1" and kind in (".mp3", ".wma"):
            check.eq(f"{name} ffprobe reads the title back", ffprobe_title(path) in (title, sjis_reading(title)), True)

print(f"{runs} writes: {written} written, {refused} refused")
check.eq("something was written", written > 0, True)
check.finish()
