"""quillory-cli text and rename, read back by mutagen: the field text changed is what
the CLI printed as the new text, every other frame and the audio stay as they were;
the files rename renamed hold the same tags and bytes under their new names, and
nothing is replaced."""
import atexit
import hashlib
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from quillory_interop import CLI, Checker, audio_md5, make_audio, need, tmpdir  # noqa: E402

need("ffmpeg")
try:
    from mutagen.id3 import ID3, PRIV, TALB, TIT2, TPE1, TRCK, TXXX
except ImportError:
    print("skip: mutagen is not installed")
    sys.exit(0)

d = tmpdir()
atexit.register(lambda: shutil.rmtree(d, ignore_errors=True))
check = Checker()


def cli(*args):
    return subprocess.run([CLI, *args], capture_output=True)


def made(name, title, artist, album, track):
    path = os.path.join(d, name)
    make_audio(path, ["-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0"])
    tag = ID3()
    tag.add(TIT2(encoding=1, text=title))
    tag.add(TPE1(encoding=1, text=artist))
    tag.add(TALB(encoding=1, text=album))
    tag.add(TRCK(encoding=0, text=track))
    tag.add(TXXX(encoding=1, desc="独自", text="値"))
    tag.add(PRIV(owner="quillory-test", data=b"\x00\xff\xe0body"))
    tag.save(path, v2_version=3)
    return path


def frames(path):
    """Every frame as (key, text or data): what must survive untouched."""
    tag = ID3(path, translate=False)
    out = {}
    for key, frame in tag.items():
        out[key] = [str(t) for t in frame.text] if hasattr(frame, "text") else bytes(frame.data)
    return out


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def changes(stdout):
    return [line.split("\t") for line in stdout.decode("utf-8").splitlines() if line.strip()]


# ---- text: the new texts printed are the ones written ---------------------------------
cases = [
    ("upper.mp3", "hello world", ["--convert", "upper"], "HELLO WORLD"),
    ("full.mp3", "ABC 123", ["--convert", "full", "--classes", "alpha,digit"], "ＡＢＣ １２３"),
    ("kata.mp3", "ひらがな", ["--convert", "katakana"], "ヒラガナ"),
    ("replace.mp3", "朝の歌", ["--replace", "朝", "--with", "夜"], "夜の歌"),
    ("insert.mp3", "歌", ["--insert", "「", "--before", "歌"], "「歌"),
]
for name, title, op, want in cases:
    path = made(name, title, "歌手", "盤", "1")
    before = frames(path)
    audio = audio_md5(path)
    r = cli("text", "--field", "title", *op, "--v2", "--yes-all", path)
    check.eq(f"{name} exit", r.returncode, 0)
    lines = changes(r.stdout)
    check.eq(f"{name} one change printed", len(lines), 1)
    if lines:
        printed_path, field, old, new = lines[0]
        check.eq(f"{name} printed path", printed_path, path)
        check.eq(f"{name} printed old", old, title)
        check.eq(f"{name} printed new", new, want)
        after = frames(path)
        check.eq(f"{name} TIT2 reads back as printed", after.get("TIT2"), [new])
        for key, value in before.items():
            if key != "TIT2":
                check.eq(f"{name} {key} untouched", after.get(key), value)
        check.eq(f"{name} no frame added", sorted(after), sorted(before))
    check.eq(f"{name} audio", audio_md5(path), audio)

# A dry run prints the same and writes nothing.
path = made("dry.mp3", "dry run", "a", "b", "2")
digest = sha(path)
r = cli("text", "--field", "title", "--convert", "upper", "--v2", "--dry-run", path)
check.eq("dry run printed", [c[3] for c in changes(r.stdout)], ["DRY RUN"])
check.eq("dry run wrote nothing", sha(path), digest)

# ---- rename: the tags go with the files -----------------------------------------------
folder = os.path.join(d, "rename")
os.mkdir(folder)
d_saved, d = d, folder
sources = {
    "track01.mp3": ("夜の歌", "歌手/二人", "盤", "1"),
    "b.mp3": ("Song", "X", "Y", "2"),
    "keep.mp3": ("", "", "W", "3"),  # no artist, no title: refused, the file stays
}
originals = {}
for name, (title, artist, album, track) in sources.items():
    p = made(name, title, artist, album, track)
    originals[name] = (frames(p), sha(p))
# A file already has one of the new names: it is never replaced.
blocker = os.path.join(folder, "02-X／Song.mp3")
with open(blocker, "wb") as f:
    f.write(b"not audio")
d = d_saved

paths = [os.path.join(folder, n) for n in sorted(sources)]
r = cli("rename", "--order", "artist,title", "--track-prefix", "--yes-all", *paths)
check.eq("rename exit (the refused row fails)", r.returncode, 1)
moves = dict((old, new) for old, new in changes(r.stdout))
want = {
    os.path.join(folder, "track01.mp3"): os.path.join(folder, "01-歌手／二人／夜の歌.mp3"),
    os.path.join(folder, "b.mp3"): os.path.join(folder, "02-X／Song(01).mp3"),
}
check.eq("renames printed", moves, want)
for old, new in want.items():
    name = os.path.basename(old)
    check.eq(f"{name} gone", os.path.exists(old), False)
    check.eq(f"{name} tags under the new name", frames(new), originals[name][0])
    check.eq(f"{name} bytes under the new name", sha(new), originals[name][1])
check.eq("refused row stays", sha(os.path.join(folder, "keep.mp3")), originals["keep.mp3"][1])
with open(blocker, "rb") as f:
    check.eq("existing file not replaced", f.read(), b"not audio")
check.eq("folder", sorted(os.listdir(folder)),
         sorted(["01-歌手／二人／夜の歌.mp3", "02-X／Song(01).mp3", "02-X／Song.mp3", "keep.mp3"]))

check.finish()
