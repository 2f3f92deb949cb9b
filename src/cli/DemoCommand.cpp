// quillory-cli demo DIR: a small library of Japanese-tagged files, every tag written
// by our own writer: MP3 with ID3v2.3 UTF-16, ID3v2.4 UTF-8, ID3v2.3 Shift-JIS, ID3v1
// only and a cover picture, a RIFF MP3, a WAVE with INFO and a WMA. The audio is
// short silence: MPEG frames and PCM made here, the WMA stream by ffmpeg when present.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "model/Genres.h"
#include "media/Picture.h"
#include "platform/Bytes.h"
#include "platform/FileAccess.h"
#include "tags/Loader.h"
#include "tags/Writer.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <vector>

namespace quillory::cli {

namespace {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo: 417 bytes a frame, and zero
// side information decodes as silence.
constexpr std::uint8_t kFrameHeader[4] = {0xFF, 0xFB, 0x90, 0x44};
// The 4 header bytes are counted in this size, so silentMpeg pads each frame with 413 zero bytes.
constexpr std::size_t kFrameBytes = 417;
constexpr int kFramesPerSecond = 38; // 1152 samples a frame

// For 2 seconds this gives 76 frames of 417 bytes, 31,692 bytes in all, with no tag. Tags are
// added later by the writer.
Bytes silentMpeg(int seconds)
{
    Bytes out;
    const int frames = seconds * kFramesPerSecond;
    out.reserve(std::size_t(frames) * kFrameBytes);
    for (int f = 0; f < frames; ++f) {
        out.insert(out.end(), kFrameHeader, kFrameHeader + 4);
        out.resize(out.size() + kFrameBytes - 4, 0);
    }
    return out;
}

// Copies exactly 4 characters, so every id passed must be four characters long.
void appendId(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }
// Grows the buffer by 4 bytes and writes v into them little-endian, as RIFF sizes are stored.
void appendU32(Bytes& out, std::uint32_t v)
{
    const std::size_t at = out.size();
    out.resize(at + 4);
    writeU32LE(out.data() + at, v);
}

// 16-bit stereo PCM at 44.1 kHz.
Bytes silentWave(int seconds)
{
    // 4 bytes per sample frame (two 16-bit channels). One second is 44,100 × 4 = 176,400 bytes.
    const std::uint32_t dataBytes = std::uint32_t(seconds) * 44100u * 4u;
    Bytes out;
    appendId(out, "RIFF");
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (8 + 16 = 24),
    // the data header (8) and the data. One second gives 176,436.
    appendU32(out, 4 + 24 + 8 + dataBytes);
    appendId(out, "WAVE");
    appendId(out, "fmt ");
    appendU32(out, 16);
    const std::uint8_t format[16] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    out.insert(out.end(), format, format + 16);
    appendId(out, "data");
    appendU32(out, dataBytes);
    // The samples are all zero, which is silence.
    out.resize(out.size() + dataBytes, 0);
    return out;
}

// True only when the file opens, truncating any old content, and every byte is written. A short
// write returns false.
bool writeFile(const QString& path, ByteView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

// A cover of soft colour bands (no text, so no fonts are needed).
Bytes coverPicture()
{
    // The diagonal bands are 40 pixels wide, and each band moves the hue 25 degrees, wrapping at
    // 360. Saturation runs 90–129 within each 40-row strip. Value falls from 230 at x = 0 to 171
    // at x = 239.
    QImage image(240, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int band = (x + y) / 40;
            image.setPixelColor(x, y, QColor::fromHsv((200 + band * 25) % 360, 90 + (y % 40), 230 - x / 4));
        }
    // If JPEG encoding fails this is empty, and writeFile still succeeds with an empty file.
    return EncodeJpeg(image).value_or(Bytes());
}

// ffmpeg makes the WMA stream; there is no encoder of our own.
bool makeWma(const QString& path)
{
    // With no ffmpeg on the PATH the WMA is not made; RunDemo reports this without failing.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess p;
    // Two seconds of silent 44.1 kHz stereo as wmav2 at 64 kbit/s. -map_metadata -1 keeps ffmpeg's
    // own metadata out, so only our writer tags the file. -y overwrites an existing file.
    p.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("anullsrc=r=44100:cl=stereo"),
                     QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                     QStringLiteral("-b:a"), QStringLiteral("64k"), QStringLiteral("-map_metadata"),
                     QStringLiteral("-1"), QStringLiteral("-fflags"), QStringLiteral("+bitexact"), path});
    // Waits at most 60 seconds. A clean exit also needs a non-empty output file.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           QFileInfo(path).size() > 0;
}

enum class Audio { Mpeg, Wave, Wma };

// One edit applied to a demo row. v1 set sends the text to the ID3v1 block instead of v2, so a
// file can carry different text on each side.
struct Field {
    int field; // block field or fixed column
    const char16_t* text;
    bool v1 = false;
};

// versionIndex and encodingIndex are copied into this file's TagOptions before its tag is written.
struct DemoFile {
    const char16_t* folder;
    const char16_t* name;
    Audio audio;
    int versionIndex; // "ver id" for the new tag
    int encodingIndex; // "lng id"
    std::vector<Field> fields;
    bool cover = false;
};

// The v1-only file lists only v1 fields. The .rmp and .wav entries reuse the same MPEG and PCM
// buffers as the others.
std::vector<DemoFile> demoFiles()
{
    return {
        {u"J-POP", u"01 桜の道.mp3", Audio::Mpeg, 2, 1,
         {{FieldTitle, u"桜の道"}, {FieldArtist, u"春風ミナ"}, {FieldAlbum, u"はじまりの歌"}, {FieldGenre, u"J-Pop"},
          {FieldTrack, u"1"}, {FieldYear, u"2003"}, {FieldComment, u"デモ用の無音ファイルです"},
          {FieldTitle, u"ｻｸﾗﾉﾐﾁ", true}, {FieldArtist, u"ﾊﾙｶｾﾞﾐﾅ", true}, {FieldTrack, u"1", true},
          {FieldYear, u"2003", true}}},
        {u"J-POP", u"02 春の歌.mp3", Audio::Mpeg, 3, 2,
         {{FieldTitle, u"春の歌 🌸"}, {FieldArtist, u"青空バンド"}, {FieldAlbum, u"おみやげ"}, {FieldTrack, u"2"},
          {FieldYear, u"2005"}, {ColComposer, u"草野みどり"}}},
        {u"演歌", u"川の流れ.mp3", Audio::Mpeg, 2, 0,
         {{FieldTitle, u"川の流れ"}, {FieldArtist, u"北島ひばり"}, {FieldAlbum, u"不死鳥"},
          {FieldComment, u"～名曲～"}, {FieldGenre, u"Enka"}}},
        {u"演歌", u"v1だけ.mp3", Audio::Mpeg, 2, 0,
         {{FieldTitle, u"ﾖｻｸ", true}, {FieldArtist, u"ｷﾀﾉ ｻﾌﾞﾛｳ", true}, {FieldAlbum, u"ｴﾝｶ", true},
          {FieldYear, u"1978", true}, {FieldTrack, u"5", true}}},
        {u"クラシック", u"月の光.mp3", Audio::Mpeg, 2, 1,
         {{FieldTitle, u"月の光"}, {FieldArtist, u"ドビュッシー"}, {FieldAlbum, u"ベルガマスク組曲"},
          {FieldGenre, u"Classical"}, {FieldTrack, u"3"}},
         true},
        {u"クラシック", u"夜想曲.rmp", Audio::Mpeg, 0, 0,
         {{FieldTitle, u"夜想曲"}, {FieldArtist, u"ショパン"}, {FieldAlbum, u"ノクターン集"}, {FieldYear, u"1832"},
          {FieldTitle, u"ﾔｿｳｷｮｸ", true}, {FieldTrack, u"9", true}}},
        {u"クラシック", u"朝.wav", Audio::Wave, 2, 0,
         {{FieldTitle, u"朝"}, {FieldArtist, u"グリーグ"}, {FieldAlbum, u"ペール・ギュント"}, {FieldYear, u"1875"}}},
        {u"クラシック", u"波の音.wma", Audio::Wma, 2, 0,
         {{FieldTitle, u"波の音"}, {FieldArtist, u"海辺の楽団"}, {FieldAlbum, u"夏の記憶"}, {FieldTrack, u"4"},
          {FieldGenre, u"New Age"}}},
    };
}

// The edit as the edit boxes make it: the text, and the change bit of its block.
void edit(ListRow& row, PrimarySide side, const Field& f, const GenreTable& genres)
{
    // A per-row column (field at or above kBlockFieldCount) is passed block 0, since its column is
    // absolute.
    const int block = f.v1 ? v1Base(side) : v2Base(side);
    const QString text = QString::fromUtf16(f.text);
    SetRowField(row, f.field >= kBlockFieldCount ? 0 : block, f.field, text, side, &genres);
    // Setting the field's bit in the change mask makes WriteButtonClick treat the edit as pending,
    // as an edit box would.
    QString& mask = row.sub[std::size_t(block + FieldChanged)];
    mask = MarkFieldChanged(mask, f.field);
}

} // namespace

const char* DemoUsage() { return "使い方: quillory-cli demo DIR\n"; }

int RunDemo(const QStringList& args)
{
    // Exactly one argument is allowed, and it must not look like an option.
    if (args.size() != 1 || args[0].startsWith(QLatin1Char('-'))) {
        std::fputs(DemoUsage(), stderr);
        return kExitUsage;
    }
    const QString root = QFileInfo(args[0]).absoluteFilePath();
    QDir dir(root);
    // An existing non-empty directory is reused as it stands: its path is printed and nothing is
    // written.
    if (dir.exists() && !dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) {
        WriteStdout(root.toStdString() + "\n"); // made before: used as it is
        return kExitOk;
    }
    if (!QDir().mkpath(root)) {
        PrintErr(root + QStringLiteral(": フォルダを作成できません"));
        return kExitFailure;
    }

    CliSettings cs;
    // Settings are loaded once with no option arguments and shared by every file.
    if (!LoadCliSettings({}, cs))
        return kExitFailure;
    // The silent audio is built once and written for each MPEG or WAVE entry.
    const Bytes mpeg = silentMpeg(2);
    const Bytes wave = silentWave(1);
    // The prompt is built with Answer::No and shared by every write.
    StderrPrompt prompt(Answer::No);
    int status = kExitOk;
    for (const DemoFile& demo : demoFiles()) {
        const QString folder = root + QLatin1Char('/') + QString::fromUtf16(demo.folder);
        const QString path = folder + QLatin1Char('/') + QString::fromUtf16(demo.name);
        QDir().mkpath(folder);
        bool made = false;
        switch (demo.audio) {
        case Audio::Mpeg: made = writeFile(path, mpeg); break;
        case Audio::Wave: made = writeFile(path, wave); break;
        case Audio::Wma: made = makeWma(path); break;
        }
        // The partial file is removed. Only a failed MPEG or WAVE changes the status; a missing
        // WMA is not counted as a failure.
        if (!made) {
            PrintErr(path + QStringLiteral(": 作成できませんでした") +
                     (demo.audio == Audio::Wma ? QStringLiteral(" (ffmpeg が必要です)") : QString()));
            QFile::remove(path);
            if (demo.audio != Audio::Wma)
                status = kExitFailure;
            continue;
        }

        // Each file starts from the loaded settings, then takes its own version and encoding
        // indices.
        TagOptions options = TagOptionsFrom(cs.settings);
        options.versionIndex = demo.versionIndex;
        options.encodingIndex = demo.encodingIndex;
        options.renameToRmp = false;
        options.v1InsideRiff = true;
        // A fresh genre table, store and loader per file, so each file is loaded and written on
        // its own.
        GenreTable genres(GenreLanguage::English);
        RowStore store;
        // The placeholder row is loaded from the new silent file, so edits start from what is
        // actually on disk.
        store.AddPlaceholderRow(path, {}, false);
        TagLoader loader(options, &genres);
        loader.LoadRow(store, 0, path, false, true, true);
        ListRow& row = store.row(0);
        for (const Field& f : demo.fields)
            edit(row, store.side(), f, genres);
        QString cover;
        // The cover is saved as a JPEG beside the audio, and the picture column is set to that
        // path. If the JPEG cannot be written, the file gets no picture and no error.
        if (demo.cover) {
            cover = folder + QStringLiteral("/表紙.jpg");
            if (writeFile(cover, coverPicture())) {
                row.sub[ColPictureDescription] = QStringLiteral("表紙");
                // cover outlives this call, and edit copies the text into a QString at once, so
                // the utf16 pointer is only needed briefly.
                edit(row, store.side(), {ColPicture, reinterpret_cast<const char16_t*>(cover.utf16())}, genres);
            }
        }
        WriterContext context(options, &genres, prompt);
        // Both sides are written. A failed or skipped file marks the run as failed, but the
        // remaining files are still made.
        const WriteSummary s = WriteButtonClick(store, WriteWhich::Both, context);
        if (s.failed || s.skipped) {
            PrintErr(path + QStringLiteral(": タグを書き込めませんでした"));
            status = kExitFailure;
        }
    }
    // The root is printed whether or not every file succeeded, so a caller can find the library.
    WriteStdout(root.toStdString() + "\n");
    return status;
}

} // namespace quillory::cli
