// Playlists: the encoding guess (marks, zero bytes, UTF-8, code page 932) and the
// line split, from bytes and from a file.
#include "FuzzSupport.h"

#include "gather/Playlist.h"

using namespace quillory;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitialiseRun(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView in(data, size);
    for (const QString& line : DecodePlaylistText(in, false))
        fuzz::Check(!line.isEmpty(), "an empty playlist line was kept");
    (void)DecodePlaylistText(in, true);
    const QString path = fuzz::WriteScratch(QStringLiteral("list.m3u"), in);
    (void)ReadPlaylistFile(path, fuzz::ScratchFolder());
    (void)ReadPlaylistFile(path, QStringLiteral("/nonexistent-player"));
    return 0;
}
