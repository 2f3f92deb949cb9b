// ID3v1 blocks: parsing, every field's text, and each field written back into the block.
#include "FuzzSupport.h"

#include "model/Genres.h"
#include "tags/Id3v1.h"

#include <algorithm>

using namespace quillory;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitialiseRun(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const GenreTable japanese(GenreLanguage::Japanese);
    static const GenreTable english(GenreLanguage::English);
    const ByteView in(data, size);
    static constexpr std::string_view kIds[] = {"TIT2", "TPE1", "TALB", "TYER", "COMM", "TCON", "TRCK"};
    // An input goes on if IsV1Block accepts it, or if it merely starts with "TAG". That way
    // malformed blocks with the marker still reach the parser.
    if (!IsV1Block(in) && !(size >= 3 && in[0] == 'T' && in[1] == 'A' && in[2] == 'G'))
        return 0;
    // The parity of the size picks the genre table: odd sizes parse with the Japanese one, even
    // sizes with the English one.
    const TAGDATA parsed = ParseV1Block(in, size % 2 ? &japanese : &english);
    for (std::string_view id : kIds)
        (void)V1FieldText(in, id, &japanese);
    (void)V1GenreNumber(parsed.genre, &japanese);

    // Each field written back into a whole block and read again.
    V1Block block = NewV1Block();
    // The input overwrites at most a block's worth of bytes. A shorter input leaves the rest of
    // the new block as NewV1Block made it.
    std::copy_n(in.begin(), std::min<std::size_t>(size, block.size()), block.begin());
    // The texts are in the same order as kIds. Genre and track are written back as decimal
    // numbers.
    const QString texts[] = {parsed.title, parsed.artist, parsed.album, parsed.year, parsed.comment,
                             QString::number(parsed.genreByte), QString::number(parsed.track)};
    for (std::size_t i = 0; i < std::size(kIds); ++i)
        SetV1Field(block, kIds[i], texts[i] + QStringLiteral("日本語テキスト"));
    // Whatever length or characters the appended text brings, the written block must still be
    // recognised.
    fuzz::Check(IsV1Block(ByteView(block.data(), block.size())), "a written block is no ID3v1 block");
    (void)ParseV1Block(ByteView(block.data(), block.size()), &japanese);
    return 0;
}
