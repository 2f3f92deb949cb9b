// MPEG audio frame headers and the format text with its VBRI/Xing look and frame
// scan, for MP3, RIFF MP3 and WAVE files.
#include "FuzzSupport.h"

#include "media/AudioFormat.h"
#include "tags/AudioStream.h"

using namespace quillory;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitialiseRun(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the extension, so an empty input has nothing to give.
    if (size == 0)
        return 0;
    const ByteView in(data, size);
    int firstBitrate = 0;
    // Every offset with four bytes left, within the first 4096, is tried as a header. A 10-byte
    // input tries offsets 0 to 6.
    for (std::size_t i = 0; i + 4 <= size && i < 4096; ++i) {
        const MpegFrameHeader h = ParseFrameHeader(data + i, firstBitrate);
        if (h.valid) {
            fuzz::Check(h.frameLength >= 0, "negative frame length");
            // The first valid header's bitrate is passed to every later parse.
            if (firstBitrate == 0)
                firstBitrate = h.bitrate;
        }
    }

    static const char* const kExtensions[] = {".mp3", ".rmp", ".wav"};
    // For example, a first byte of 0x05 gives 5 % 3 = 2, which is ".wav". The remaining bytes
    // become the file.
    const QString ext = QString::fromLatin1(kExtensions[data[0] % 3]);
    const QString path = fuzz::WriteScratch(QStringLiteral("audio") + ext, in.subspan(1));
    FileReader file;
    fuzz::Check(file.open(path), "scratch file does not open");
    (void)AudioFormatText(file, ext, true, false);
    (void)AudioFormatText(file, ext, true, true);
    // The play-time and property scans run only for the ".mp3" pick.
    if (ext == QLatin1String(".mp3")) {
        (void)ScanMp3PlayTime(path);
        (void)ScanMp3Properties(path);
    }
    return 0;
}
