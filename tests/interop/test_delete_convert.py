"""Deleting, rebuilding and converting tags with quillory-cli, read back by mutagen
(translate=False) and ffmpeg: the expected version, encoding and text, frames we do
not know with their bodies, the same decoded audio, and files ffmpeg decodes without a
word. Every peer sample survives delete and convert with its audio intact."""
import atexit
import glob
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
    from mutagen.id3 import ID3, PRIV, TIT2, TPE1, TXXX, ID3NoHeaderError
except ImportError:
    print("skip: mutagen is not installed")
    sys.exit(0)

d = tmpdir()
atexit.register(lambda: shutil.rmtree(d, ignore_errors=True))
check = Checker()
TITLE = "朝の歌"
ARTIST = "歌手 Ω"  # outside Shift-JIS: never a "?"


def cli(*args):
    return subprocess.run([CLI, *args], capture_output=True)


def id3(path):
    try:
        return ID3(path, translate=False)
    except ID3NoHeaderError:
        return None


def ffmpeg_clean(path):
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"], capture_output=True)
    return r.stderr.decode("utf-8", "replace").strip()


def made(name, version):
    path = os.path.join(d, name)
    make_audio(path, ["-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0"])
    tag = ID3()
    tag.add(TIT2(encoding=1, text=TITLE))
    tag.add(TPE1(encoding=1, text=ARTIST))
    tag.add(TXXX(encoding=1, desc="独自", text="値"))
    tag.add(PRIV(owner="quillory-test", data=b"\x00\xff\xe0body"))
    tag.save(path, v2_version=version)
    return path


def expect_frames(what, path, version, encoding, priv=True):
    tag = id3(path)
    if tag is None:
        check.eq(f"{what}: ID3 tag", None, "present")
        return
    check.eq(f"{what}: version", tag.version[:2], (2, version))
    check.eq(f"{what}: title", [str(t) for t in tag["TIT2"].text], [TITLE])
    check.eq(f"{what}: artist", [str(t) for t in tag["TPE1"].text], [ARTIST])
    check.eq(f"{what}: title encoding", int(tag["TIT2"].encoding), encoding)
    check.eq(f"{what}: TXXX kept", [str(v) for v in tag.getall("TXXX")[0].text] if tag.getall("TXXX") else None, ["値"])
    if priv:
        check.eq(f"{what}: PRIV body", [p.data for p in tag.getall("PRIV")], [b"\x00\xff\xe0body"])


def mpeg_payload(path):
    """The MPEG bytes of a file: a RIFF MP3's data chunk, else what lies between the
    ID3v2 tag (and the zero bytes after it) and a trailing ID3v1 block. ffmpeg cannot be
    the judge here: it decodes the LAME info frame of a RIFF MP3 as audio."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"RIFF":
        pos = 12
        while pos + 8 <= len(data):
            cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
            if cid == b"data":
                return data[pos + 8:pos + 8 + size].lstrip(b"\0")
            pos += 8 + size + (size & 1)
        return b""
    if data[:3] == b"ID3":
        size = 0
        for x in data[6:10]:
            size = size * 128 + x
        data = data[10 + size + (10 if data[5] & 0x10 else 0):]
    if len(data) >= 128 and data[-128:-125] == b"TAG":
        data = data[:-128]
    return data.lstrip(b"\0")


# --- version chain: 2.3 -> 2.4 -> 2.2 -> 2.3 -----------------------------------------
for start in (3, 4):
    path = made(f"chain{start}.mp3", start)
    md5 = audio_md5(path)
    for target, encoding, priv in (("2.4", 1, True), ("2.2", 1, False), ("2.3", 1, False)):
        if target == f"2.{start}":
            continue
        r = cli("convert", "--to", target, "--encoding", "utf16", path)
        what = f"v2.{start} -> {target}"
        check.eq(f"{what}: exit", r.returncode, 0)
        expect_frames(what, path, int(target[-1]), encoding, priv)
        check.eq(f"{what}: audio", audio_md5(path), md5)
        check.eq(f"{what}: ffmpeg", ffmpeg_clean(path), "")

# --- encodings: Shift-JIS -> UTF-16 LE -> BE -> UTF-8 --------------------------------
path = os.path.join(d, "codes.mp3")
make_audio(path, ["-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0"])
md5 = audio_md5(path)
r = cli("set", "-o", "ver id=2", "-o", "lng id=0", "--v2", f"title={TITLE}", "--", path)
check.eq("sjis set: exit", r.returncode, 0)
for encoding, want, version in (("utf16", 1, 3), ("utf16be", 1, 3), ("utf8", 3, 4)):
    args = ["convert", "--encoding", encoding] + (["--to", "2.4"] if version == 4 else [])
    r = cli(*args, path)
    check.eq(f"to {encoding}: exit", r.returncode, 0)
    tag = id3(path)
    check.eq(f"to {encoding}: title", [str(t) for t in tag["TIT2"].text] if tag else None, [TITLE])
    check.eq(f"to {encoding}: encoding", int(tag["TIT2"].encoding) if tag else None, want)
    with open(path, "rb") as f:
        raw = f.read()
    if encoding == "utf16be":
        check.eq("utf16be: big-endian mark", b"\xfe\xff" in raw[:200], True)
    check.eq(f"to {encoding}: audio", audio_md5(path), md5)

# --- MP3 <-> RIFF MP3 -----------------------------------------------------------------
path = made("wrap.mp3", 3)
md5 = audio_md5(path)
r = cli("convert", "--to", "riff", "--yes-all", path)
check.eq("to riff: exit", r.returncode, 0)
with open(path, "rb") as f:
    head = f.read(12)
check.eq("to riff: form", head[:4] + head[8:12], b"RIFFRMP3")
r = cli("convert", "--to", "mp3", "-o", "ver id=3", "-o", "lng id=1", path)
check.eq("to mp3: exit", r.returncode, 0)
tag = id3(path)
check.eq("to mp3: version", tag.version[:2] if tag else None, (2, 4))
check.eq("to mp3: title", [str(t) for t in tag["TIT2"].text] if tag else None, [TITLE])
check.eq("riff round trip: audio", audio_md5(path), md5)
check.eq("riff round trip: ffmpeg", ffmpeg_clean(path), "")

# --- deletion -------------------------------------------------------------------------
for mode in ("--v1", "--v2", "--both"):
    path = made(f"del{mode}.mp3", 4)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", path, "-c", "copy", "-write_id3v1", "1",
                    "-id3v2_version", "4", "-metadata", "title=v1", path + ".tmp.mp3"], check=True)
    os.replace(path + ".tmp.mp3", path)
    md5 = audio_md5(path)
    r = cli("delete", mode, path)
    check.eq(f"delete {mode}: exit", r.returncode, 0)
    with open(path, "rb") as f:
        data = f.read()
    check.eq(f"delete {mode}: ID3v2", data[:3] == b"ID3", mode == "--v1")
    check.eq(f"delete {mode}: ID3v1", data[-128:-125] == b"TAG", mode == "--v2")
    check.eq(f"delete {mode}: audio", audio_md5(path), md5)
    check.eq(f"delete {mode}: ffmpeg", ffmpeg_clean(path), "")

path = made("rebuild.mp3", 3)
md5 = audio_md5(path)
r = cli("delete", "--v2", "--rebuild", "--yes-all", "-o", "ver id=3", "-o", "lng id=2", path)
check.eq("rebuild: exit", r.returncode, 0)
tag = id3(path)
check.eq("rebuild: version", tag.version[:2] if tag else None, (2, 4))
check.eq("rebuild: title", [str(t) for t in tag["TIT2"].text] if tag else None, [TITLE])
check.eq("rebuild: artist", [str(t) for t in tag["TPE1"].text] if tag else None, [ARTIST])
check.eq("rebuild: PRIV gone (not a field of the list)", tag.getall("PRIV") if tag else None, [])
check.eq("rebuild: audio", audio_md5(path), md5)

# WAVE INFO and WMA attributes.
wav = os.path.join(d, "info.wav")
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=22050", "-t", "1",
                "-c:a", "pcm_s16le", "-metadata", "title=old", "-metadata", "artist=someone", wav], check=True)
md5 = audio_md5(wav)
r = cli("delete", "--v2", "--yes-all", wav)
check.eq("wave delete: exit", r.returncode, 0)
with open(wav, "rb") as f:
    data = f.read()
check.eq("wave delete: no LIST", b"LIST" in data, False)
check.eq("wave delete: RIFF size", struct.unpack("<I", data[4:8])[0], len(data) - 8)
check.eq("wave delete: audio", audio_md5(wav), md5)

wma = os.path.join(d, "attrs.wma")
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=22050", "-t", "1",
                "-c:a", "wmav2", "-b:a", "64k", "-metadata", "title=old", "-metadata", "album=gone", wma], check=True)
md5 = audio_md5(wma)
r = cli("delete", "--v2", "--yes-all", wma)
check.eq("wma delete: exit", r.returncode, 0)
f = mutagen.File(wma)
check.eq("wma delete: Title", f.tags.get("Title") if f and f.tags else None, None)
check.eq("wma delete: album", f.tags.get("WM/AlbumTitle") if f and f.tags else None, None)
check.eq("wma delete: audio", audio_md5(wma), md5)

# --- every peer sample survives delete and convert ------------------------------------
if PEER and os.path.isdir(PEER):
    samples = []
    for pattern in ("*/*.mp3", "*/*.wav", "*/*.wma"):
        samples += sorted(glob.glob(os.path.join(PEER, pattern)))
    changed_files = 0
    for i, sample in enumerate(samples):
        for args in (["delete", "--both", "--yes-all"], ["convert", "--to", "2.4", "--yes-all"],
                     ["convert", "--to", "riff", "--yes-all"]):
            path = os.path.join(d, f"peer{i}-{args[0]}-{args[-2]}" + os.path.splitext(sample)[1])
            shutil.copy(sample, path)
            os.chmod(path, 0o644)
            before = audio_md5(path)
            mpeg_payload_before = mpeg_payload(path)
            with open(path, "rb") as f:
                original = f.read()
            r = cli(*args, path)
            name = f"{os.path.basename(sample)} {' '.join(args)}"
            if r.returncode not in (0, 1):
                check.eq(f"{name}: exit", r.returncode, "0 or 1")
            now = path if os.path.exists(path) else next(iter(glob.glob(os.path.splitext(path)[0] + ".*")), path)
            with open(now, "rb") as f:
                changed = f.read() != original
            if r.returncode == 1 and not r.stderr:
                check.eq(f"{name}: a failure says why", "", "a reason on stderr")
            if changed and "riff" in args:
                changed_files += 1
                check.eq(f"{name}: MPEG bytes", mpeg_payload(now) == mpeg_payload_before, True)
            elif changed and before != "<no audio>":
                changed_files += 1
                check.eq(f"{name}: audio", audio_md5(now), before)
    print(f"peer samples: {len(samples)} files, {changed_files} changes checked")
else:
    print("peer samples absent: only the files made here")

check.finish()
