// Writes small seed inputs for every fuzz target, built with the test fixture
// builders, and the peer libraries' sample files when their folder is given:
// fuzz_seeds CORPUS_ROOT [PEER_SAMPLES] creates CORPUS_ROOT/<target>/seed-*.
#include "support/AsfBuilder.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/RiffBuilder.h"

#include "media/Picture.h"
#include "tags/Id3v1.h"

#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace quillory;
using namespace quillory::test;

namespace {

// Seeds by fuzz target name. The map writes the target folders in name order, and each list keeps
// the order in which its seeds were added.
std::map<std::string, std::vector<Bytes>> seeds;

void add(const std::string& target, Bytes b) { seeds[target].push_back(std::move(b)); }

// An ID3v1 block built with the test helpers, with title, artist, track and genre set through
// ID3v2 ids; several seed files carry it as a trailing block.
Bytes v1Block()
{
    V1Block b = NewV1Block();
    SetV1Field(b, "TIT2", QStringLiteral("春の小川"));
    SetV1Field(b, "TPE1", QStringLiteral("Artist"));
    SetV1Field(b, "TRCK", QStringLiteral("3"));
    SetV1Field(b, "TCON", QStringLiteral("17"));
    return Bytes(b.begin(), b.end());
}

// Files of every kind the loader and the writer take.
QImage smallImage()
{
    // A 6x4 image of a single colour keeps the encoded pictures, and so the seeds, small.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(0x336699);
    return image;
}

// If encoding fails, the result is empty bytes, and the picture seeds that use it then carry no
// image data.
Bytes jpegBytes() { return EncodeJpeg(smallImage(), 50).value_or(Bytes{}); }

Bytes pngBytes()
{
    QByteArray a;
    QBuffer buffer(&a);
    buffer.open(QIODevice::WriteOnly);
    smallImage().save(&buffer, "PNG");
    return Bytes(a.begin(), a.end());
}

// Whole files the loader takes: ID3v2 tags over silent MPEG audio with and without an ID3v1 block,
// WAVE files, RIFF MP3 files and an ASF file.
std::vector<Bytes> files()
{
    const Bytes audio = silentStream(FrameSpec{}, 6);
    const Bytes jpeg = jpegBytes();
    std::vector<Bytes> out;
    // Versions 2, 3 and 4 get the same frames, so a target sees one content in every header
    // layout.
    for (int version : {2, 3, 4}) {
        Id3v2Builder b(version);
        b.text("TIT2", 1, u"タイトル").text("TPE1", 0, u"Artist").text("TALB", 3, u"アルバム");
        b.comment("COMM", 1, "jpn", u"", u"コメント").text("TRCK", 0, u"5").text("TCON", 0, u"(17)");
        b.text("TXXX", 0, u"keep me").picture(0, "image/jpeg", 3, u"表紙", jpeg).padding(64);
        // Only the 2.4 tag gets a frame with its own unsynchronisation option.
        if (version == 4)
            b.frame("TPE2", textContent(1, u"Band"), FrameOptions{.unsync = true});
        out.push_back(concat({b.build(), audio, v1Block()}));
    }
    // A 2.3 tag with a compressed frame and whole-tag unsynchronisation, with no ID3v1 block.
    out.push_back(concat({Id3v2Builder(3).text("TIT2", 0, u"x").frame("TALB", textContent(0, u"zip"),
                                                                           FrameOptions{.compress = true})
                              .unsynchronised()
                              .padding(16)
                              .build(),
                          audio}));
    out.push_back(concat({Id3v2Builder(4).extendedHeader().text("TIT2", 3, u"ext").build(), audio}));
    // An ID3v1 block after the audio, with no ID3v2 tag in front.
    out.push_back(concat({audio, v1Block()}));
    out.push_back(simpleWave(1, 8000, 8, 33));
    out.push_back(RiffBuilder("WAVE")
                      .format(2, 44100, 16)
                      .list(InfoListBuilder().entry("INAM", "Name").entry("IART", "Art").entry("ISFT", "soft"))
                      .data(Bytes(40, 1))
                      .chunk("junk", Bytes(3, 7))
                      .build());
    out.push_back(riffMp3(audio, InfoListBuilder().entry("INAM", "t").entry("ICMT", "c"), v1Block(), true));
    out.push_back(riffMp3(audio, InfoListBuilder().entry("IART", "a"), v1Block(), false));
    // An ASF file with attributes in the content description, the extended content and the header
    // extension, followed by a trailing ID3v1 block.
    out.push_back(AsfFileBuilder::standard()
                      .child(contentDescription(QStringLiteral("Title"), QStringLiteral("Author"), {},
                                                QStringLiteral("Desc")))
                      .child(extendedContent({stringRecord(u"WM/AlbumTitle", u"アルバム"), dwordRecord(u"WM/TrackNumber", 4),
                                              binaryRecord(u"WM/Picture", pictureValue(u"image/jpeg", u"d", jpeg)),
                                              boolRecord(u"IsVBR", true)}))
                      .child(headerExtension({metadataObject({stringRecord(u"WM/Lyrics", u"歌詞")}),
                                              metadataLibraryObject({qwordRecord(u"Q", 9)})}))
                      .trailing(v1Block())
                      .build());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: fuzz_seeds CORPUS_ROOT [PEER_SAMPLES]\n", stderr);
        return 2;
    }
    std::vector<Bytes> all = files();
    // A second argument that is not a folder is ignored. Markdown files and files over 512 KiB
    // (524,288 bytes) are skipped.
    if (argc == 3 && std::filesystem::is_directory(argv[2])) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[2])) {
            if (!entry.is_regular_file() || entry.path().extension() == ".md" || entry.file_size() > 512 * 1024)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // Every file goes to the RIFF, ASF and loader targets whatever its form; only files that start
    // with "ID3" also go to fuzz_id3v2.
    for (const Bytes& f : all) {
        if (f.size() >= 3 && f[0] == 'I' && f[1] == 'D' && f[2] == '3')
            add("fuzz_id3v2", f);
        add("fuzz_riff", f);
        add("fuzz_asf", f);
        add("fuzz_loader", f);
        // fuzz_audio_format takes each file twice, once after a 0 byte and once after a 2 byte.
        add("fuzz_audio_format", concat({bytes({0}), f}));
        add("fuzz_audio_format", concat({bytes({2}), f}));
        // Two leading bytes per pick: the pick and (pick*37)&0xFF, so 0x05 gives 0x05 0xB9.
        for (int pick : {0x00, 0x05, 0x2A, 0x5F, 0x73, 0xC8})
            add("fuzz_write", concat({bytes({pick, (pick * 37) & 0xFF}), f}));
        // Each operation (bits 2-3) on each name (bits 0-1), with varied settings.
        for (int pick : {0x00, 0x05, 0x0A, 0x0C, 0x0D, 0x1E, 0x2F, 0x3C})
            add("fuzz_convert", concat({bytes({pick, (pick * 53 + 7) & 0xFF}), f}));
    }
    // The targets below get seeds only from these hand-built inputs, not from the whole files.
    add("fuzz_id3v1", v1Block());
    add("fuzz_id3v2", concat({bytes({1}), Id3v2Builder(3).text("TIT2", 1, u"本体").url(0, u"", "http://x").body()}));
    FrameSpec mono;
    mono.mode = ChannelMode::Mono;
    // An Xing frame over stereo audio and a VBRI frame over mono audio, each after a 0 byte.
    add("fuzz_audio_format", concat({bytes({0}), xingFrame(FrameSpec{}, 10, 4180), silentStream(FrameSpec{}, 3)}));
    add("fuzz_audio_format", concat({bytes({0}), vbriFrame(mono, 4180, 10), silentStream(mono, 3)}));
    // Playlists with CRLF and LF line ends, in several text encodings, one of them after a UTF-8
    // byte order mark.
    add("fuzz_playlist", bytes("#EXTM3U\r\n/music/a.mp3\r\nb.wma\n"));
    add("fuzz_playlist", encodeText(1, u"曲.mp3\r\n"));
    add("fuzz_playlist", concat({bytes({0xEF, 0xBB, 0xBF}), encodeText(3, u"歌/曲.mp3\n")}));
    add("fuzz_playlist", encodeText(0, u"日本語.mp3\r\n"));
    add("fuzz_picture", concat({bytes({0}), jpegBytes()}));
    add("fuzz_picture", concat({bytes({5}), pngBytes()}));
    add("fuzz_picture", concat({bytes({9}), jpegBytes()}));
    // A hand-built input for fuzz_picture, after a leading 1 byte.
    add("fuzz_picture", concat({bytes({1}), bytes("APIC"), bytes({0, 0, 0, 20, 0, 0}), bytes({0}), bytes("image/png"),
                                bytes({0, 3, 0, 0x89, 'P', 'N', 'G', 1, 2})}));

    // Each target gets its own folder; create_directories throws a filesystem_error if it cannot
    // create one.
    for (const auto& [target, list] : seeds) {
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / target;
        std::filesystem::create_directories(dir);
        int n = 0;
        for (const Bytes& b : list) {
            // Seeds are numbered from 0 within each target, and an existing file of the same name
            // is truncated and overwritten.
            std::ofstream out(dir / ("seed-" + std::to_string(n++)), std::ios::binary);
            out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        }
    }
    return 0;
}
