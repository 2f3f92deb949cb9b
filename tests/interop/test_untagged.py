"""quillory-cli list --untagged keeps exactly the files in which one of the chosen
fields is not set, judged here by mutagen (ID3v2, ID3v1, ASF) and by a plain RIFF
INFO reader over files written by mutagen and ffmpeg. A RIFF file has no place for a
track, composer, lyricist, part of set or URL, so it is never kept for those; on the
ID3v1 side a genre byte without a genre counts as unset."""
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from quillory_interop import CLI, Checker, make_audio, need, tmpdir  # noqa: E402

need("ffmpeg")
try:
    from mutagen.asf import ASF
    from mutagen.id3 import (COMM, ID3, ParseID3v1, TALB, TCOM, TCON, TCOP, TDRC, TEXT, TIT2, TPE1,
                             TPOS, TPUB, TRCK, TSSE, TYER, USLT, WXXX)
except ImportError:
    print("skip: mutagen is not installed")
    sys.exit(0)

FIELDS = ["artist", "album", "title", "genre", "track", "year", "comment", "composer", "lyricist",
          "label", "discset", "copyright", "encoder", "url", "lyrics"]
ID23 = dict(zip(FIELDS, ["TPE1", "TALB", "TIT2", "TCON", "TRCK", "TYER", "COMM", "TCOM", "TEXT",
                         "TPUB", "TPOS", "TCOP", "TSSE", "WXXX", "USLT"]))
INFO = {"TIT2": b"INAM", "TPE1": b"IART", "TALB": b"IPRD", "TYER": b"ICRD", "COMM": b"ICMT",
        "TCON": b"IGNR", "TPUB": b"ISRC", "USLT": b"ILYC", "TCOP": b"ICOP", "TSSE": b"ISFT"}
ASF_NAME = {"TIT2": "Title", "TPE1": "Author", "TALB": "WM/AlbumTitle", "TYER": "WM/Year",
            "COMM": "Description", "TCON": "WM/Genre", "TCOM": "WM/Composer", "TEXT": "WM/Writer",
            "TPUB": "WM/Publisher", "TPOS": "WM/PartOfSet", "USLT": "WM/Lyrics", "WXXX": "WM/UserWebURL",
            "TCOP": "Copyright", "TSSE": "WM/EncodingSettings", "TRCK": "WM/TrackNumber"}

d = tmpdir()
music = os.path.join(d, "music")
os.makedirs(music)
base = os.path.join(d, "base.mp3")
make_audio(base, ["-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", "-write_xing", "0"])
with open(base, "rb") as f:
    MPEG = f.read()


def id3_file(name, version, frames, v1=0):
    path = os.path.join(music, name)
    shutil.copy(base, path)
    tag = ID3()
    for fr in frames:
        tag.add(fr)
    tag.save(path, v2_version=version, v1=v1)
    return path


def info_list(entries):
    body = b"INFO"
    for cid, text in entries:
        data = text + b"\0"
        body += cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    return b"LIST" + struct.pack("<I", len(body)) + body


def rmp_file(name, entries):
    data = b"data" + struct.pack("<I", len(MPEG)) + MPEG + (b"\0" if len(MPEG) % 2 else b"")
    body = b"RMP3" + data + info_list(entries)
    with open(os.path.join(music, name), "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


# ID3v2 files by mutagen.
shutil.copy(base, os.path.join(music, "a_none.mp3"))  # no tag at all
id3_file("b_full23.mp3", 3, [
    TIT2(encoding=1, text="題名"), TPE1(encoding=1, text="歌手"), TALB(encoding=1, text="盤"),
    TCON(encoding=1, text="(17)"), TRCK(encoding=1, text="3/12"), TYER(encoding=1, text="1999"),
    COMM(encoding=1, lang="jpn", desc="", text="メモ"), TCOM(encoding=1, text="作曲者"),
    TEXT(encoding=1, text="作詞者"), TPUB(encoding=1, text="レーベル"), TPOS(encoding=1, text="1/2"),
    TCOP(encoding=1, text="(C)"), TSSE(encoding=1, text="LAME"),
    WXXX(encoding=1, desc="", url="http://example.jp/"),
    USLT(encoding=1, lang="jpn", desc="", text="歌詞"),
], v1=2)
id3_file("c_part24.mp3", 4, [TIT2(encoding=3, text="Título"), TPE1(encoding=3, text="Band"),
                             TDRC(encoding=3, text="2004"), USLT(encoding=3, lang="eng", desc="", text="la")])
# ID3v1 by mutagen without a genre: its byte is 255, a number without a genre.
id3_file("d_title_v1.mp3", 3, [TIT2(encoding=0, text="Only title"), TRCK(encoding=0, text="7")], v1=2)
id3_file("e_empty_title.mp3", 3, [TIT2(encoding=1, text=""), TPE1(encoding=0, text="A"),
                                  TCON(encoding=0, text="Rock")], v1=2)
# RIFF MP3: an INFO list, never a track.
rmp_file("f_info.rmp", [(b"INAM", "名前".encode("cp932")), (b"IART", b"Art"), (b"IGNR", b"Rock")])
rmp_file("g_empty.rmp", [])
# WAVE by ffmpeg: with INFO entries (a track among them) and without.
make_audio(os.path.join(music, "h_meta.wav"), ["-c:a", "pcm_s16le", "-metadata", "title=Wave title",
                                               "-metadata", "artist=Wave artist", "-metadata", "track=4",
                                               "-metadata", "genre=Jazz"], seconds=0.2)
make_audio(os.path.join(music, "i_bare.wav"), ["-c:a", "pcm_s16le", "-fflags", "+bitexact"], seconds=0.2)
# WMA by ffmpeg.
make_audio(os.path.join(music, "j_song.wma"), ["-c:a", "wmav2", "-b:a", "64k", "-metadata", "title=WT",
                                               "-metadata", "artist=WA", "-metadata", "album=WAl",
                                               "-metadata", "composer=WC"], seconds=0.5)


def riff_info(path):
    with open(path, "rb") as f:
        data = f.read()
    pos, found = 12, {}
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if cid == b"LIST" and data[pos + 8:pos + 12] == b"INFO":
            p, end = pos + 12, pos + 8 + size
            while p + 8 <= end:
                sid, ssize = data[p:p + 4], struct.unpack("<I", data[p + 4:p + 8])[0]
                found[sid] = data[p + 8:p + 8 + ssize].split(b"\0")[0]
                p += 8 + ssize + (ssize & 1)
        pos += 8 + size + (size & 1)
    return found


def v2_unset(path, id23):
    """None: the file cannot hold the field; else whether it is unset."""
    with open(path, "rb") as f:
        head = f.read(4)
    if head == b"RIFF":
        if id23 not in INFO:
            return None
        return not riff_info(path).get(INFO[id23])
    if head[:3] == b"ID3":
        tag = ID3(path, load_v1=False, translate=False)
        frames = tag.getall(id23)
        if id23 == "TYER" and tag.version >= (2, 4, 0):
            frames = frames or tag.getall("TDRC")
        if not frames:
            return True
        fr = frames[0]
        if id23 == "WXXX":
            return not fr.url
        return not "".join(str(t) for t in fr.text)
    if path.lower().endswith(".wma"):
        tags = ASF(path).tags
        values = tags.get(ASF_NAME[id23], []) if tags is not None else []
        return not any(str(v) for v in values)
    return True


def v1_unset(path, id23):
    with open(path, "rb") as f:
        f.seek(0, 2)
        if f.tell() < 128:
            return True
        f.seek(-128, 2)
        block = f.read()
    if block[:3] != b"TAG":
        return True
    if id23 == "TCON":
        return block[127] == 255  # mutagen names no genre for it; nor do we
    frames = ParseID3v1(block, v2_version=3) or {}
    fr = frames.get(id23)
    return fr is None or not "".join(str(t) for t in fr.text)


def judged(fields, v1_view, types):
    keep = []
    for name in sorted(os.listdir(music), key=str.lower):
        if os.path.splitext(name)[1].lower() not in types:
            continue
        path = os.path.join(music, name)
        for field in fields:
            unset = (v1_unset if v1_view else v2_unset)(path, ID23[field])
            if unset:
                keep.append(name)
                break
    return keep


def listed(fields, v1_view, types):
    args = [CLI, "list", "--tsv", "--columns", "ColPath", "--untagged", ",".join(fields),
            "--types", ",".join(types)]
    if v1_view:
        args.append("--v1-view")
    out = subprocess.run(args + [music], capture_output=True)
    if out.returncode != 0:
        raise AssertionError(f"quillory-cli exited {out.returncode}: {out.stderr.decode('utf-8', 'replace')}")
    return [os.path.basename(line) for line in out.stdout.decode("utf-8").splitlines() if line]


ALL = [".mp3", ".rmp", ".wma", ".wav"]
V1_FIELDS = ["title", "artist", "album", "year", "comment", "genre", "track"]
runs = [([f], False, ALL) for f in FIELDS]
runs += [([f], True, ALL) for f in V1_FIELDS]
runs += [
    (["track", "composer", "lyricist", "discset", "url"], False, ALL),
    (["title", "track"], False, [".rmp", ".wav"]),
    (FIELDS, False, ALL),
    (V1_FIELDS, True, [".mp3"]),
]
c = Checker()
seen_riff_track = False
for fields, v1_view, types in runs:
    want = judged(fields, v1_view, types)
    got = listed(fields, v1_view, types)
    c.eq(f"{'v1' if v1_view else 'v2'} {','.join(fields)} {''.join(types)}", got, want)
    if fields == ["track"] and not v1_view:
        seen_riff_track = not any(n.endswith((".rmp", ".wav")) for n in got)
# The cases the judgement must cover, so that a change of the fixtures cannot hollow it.
c.eq("a RIFF file with a track entry", riff_info(os.path.join(music, "h_meta.wav")).get(b"IPRT") or
     riff_info(os.path.join(music, "h_meta.wav")).get(b"ITRK"), b"4")
c.eq("RIFF files never kept for the track", seen_riff_track, True)
c.eq("unnamed ID3v1 genre kept", "d_title_v1.mp3" in listed(["genre"], True, ALL), True)
c.eq("named ID3v1 genre not kept", "e_empty_title.mp3" in listed(["genre"], True, ALL), False)
c.finish()
