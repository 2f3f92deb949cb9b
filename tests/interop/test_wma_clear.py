"""quillory-cli set on WMA files, read back by mutagen and ffmpeg: setting and
clearing title, artist, copyright and the picture leaves no old copy for any reader
(ffmpeg stores the first three in two objects), keeps every other attribute as it
was, and leaves the decoded audio the same. Runs over an ffmpeg-made file and every
peer-sample WMA file."""
import glob
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from quillory_interop import CLI, PEER, Checker, need, tmpdir  # noqa: E402

need("ffmpeg")
try:
    from mutagen.asf import ASF
except ImportError:
    print("skip: mutagen is not installed")
    sys.exit(0)
if not CLI or not os.path.exists(CLI):
    print("skip: quillory-cli not built")
    sys.exit(0)

check = Checker()
d = tmpdir()

# Field of the command line -> ASF attribute name.
FIELDS = {"title": "Title", "artist": "Author", "copyright": "Copyright"}
NEW = {"title": "新しい題名", "artist": "新しい演奏者", "copyright": "(C) 新"}


def snapshot(path):
    """Every attribute mutagen reads, as comparable tuples, in a stable order."""
    out = []
    for key, value in ASF(path).tags:
        out.append((key.lower(), type(value).__name__, repr(value.value), getattr(value, "stream", None) or 0,
                    getattr(value, "language", None) or 0))
    return sorted(out)


def without(snap, names):
    names = {n.lower() for n in names}
    return [a for a in snap if not (a[0] in names and not a[3])]


def values(path, name):
    return [str(v) for k, v in ASF(path).tags if k.lower() == name.lower() and not getattr(v, "stream", None)]


def audio_md5(path):
    out = subprocess.run(["ffmpeg", "-v", "quiet", "-i", path, "-map", "0:a", "-f", "md5", "-"], capture_output=True)
    return out.stdout.decode().strip()


def ffprobe_tags(path):
    import json
    out = subprocess.run(["ffprobe", "-v", "quiet", "-show_entries", "format_tags", "-of", "json", path],
                         capture_output=True)
    try:
        return {k.lower(): v for k, v in json.loads(out.stdout)["format"].get("tags", {}).items()}
    except (ValueError, KeyError):
        return {}


def cli_set(path, *assignments):
    # The attributes only: an ID3v1 block is another matter (a cut file refuses it).
    r = subprocess.run([CLI, "set", "--v2", *assignments, "--", path], capture_output=True)
    return r.returncode, r.stderr.decode("utf-8", "replace")


# A PNG is stored as it is (other pictures are encoded anew as JPEG).
cover = os.path.join(d, "cover.png")
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=16x16", "-frames:v", "1", cover],
               check=True)
with open(cover, "rb") as f:
    COVER = f.read()

made = os.path.join(d, "ffmpeg.wma")
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "2",
                "-ac", "2", "-c:a", "wmav2", "-b:a", "128k", "-map_metadata", "-1",
                "-metadata", "title=元の題名", "-metadata", "artist=元の演奏者", "-metadata", "copyright=(C) 元",
                "-metadata", "album=アルバム", "-metadata", "comment=コメント", "-metadata", "genre=Rock", made],
               check=True)
# The made file really holds each of the three twice, else this test shows nothing.
for field, attr in FIELDS.items():
    check.eq(f"ffmpeg stores {attr} twice", len([k for k, v in ASF(made).tags if k.lower() == attr.lower()]), 2)

CLEARED = list(FIELDS.values()) + ["WM/Picture"]


def check_cleared(name, path, before, md5):
    # A field left present but empty (as some encoders store them) reads as nothing.
    for attr in CLEARED:
        check.eq(f"{name}: {attr} after clear", [v for v in values(path, attr) if v], [])
    tags = ffprobe_tags(path)
    for key in ("title", "artist", "author", "copyright"):
        check.eq(f"{name}: ffprobe {key} after clear", tags.get(key), None)
    check.eq(f"{name}: others kept after clear", without(snapshot(path), CLEARED), without(before, CLEARED))
    check.eq(f"{name}: audio after clear", audio_md5(path), md5)


samples = [made] + sorted(glob.glob(os.path.join(PEER, "*", "*.wma")) if PEER else [])
for i, sample in enumerate(samples):
    name = os.path.relpath(sample, PEER) if sample != made else "ffmpeg.wma"
    path = os.path.join(d, f"work{i}.wma")
    shutil.copy(sample, path)
    os.chmod(path, 0o644)
    before = snapshot(path)
    md5 = audio_md5(path)
    check.eq(f"{name}: ffmpeg decodes it", md5 != "", True)

    # Clearing the file as it came: every copy of each field goes.
    rc, err = cli_set(path, "title=", "artist=", "copyright=")
    check.eq(f"{name}: clear exits 0 ({err.strip()})", rc, 0)
    check_cleared(f"{name} (as made)", path, before, md5)

    # Setting the three fields and a picture, then clearing them again.
    shutil.copy(sample, path)
    os.chmod(path, 0o644)
    rc, err = cli_set(path, *[f"{k}={v}" for k, v in NEW.items()], f"picture={cover}")
    check.eq(f"{name}: set exits 0 ({err.strip()})", rc, 0)
    for field, attr in FIELDS.items():
        check.eq(f"{name}: {attr} after set", values(path, attr), [NEW[field]])
    pics = [bytes(v.value) for k, v in ASF(path).tags if k == "WM/Picture"]
    check.eq(f"{name}: one picture holding the cover", [p.endswith(COVER) for p in pics], [True])
    check.eq(f"{name}: others kept after set", without(snapshot(path), CLEARED), without(before, CLEARED))
    check.eq(f"{name}: audio after set", audio_md5(path), md5)

    rc, err = cli_set(path, "title=", "artist=", "copyright=", "picture=削除")
    check.eq(f"{name}: clear after set exits 0 ({err.strip()})", rc, 0)
    check_cleared(f"{name} (after set)", path, before, md5)

check.finish()
