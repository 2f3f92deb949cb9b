// RIFF MP3 and WAVE files: the chunk walk with its byte-scan fallback, the LIST/INFO
// chunk and its entries, the file opened for writing, edited and rendered.
#include "FuzzIds.h"
#include "FuzzSupport.h"

#include "tags/Riff.h"
#include "tags/RiffWriter.h"

using namespace quillory;

// Runs the shared setup for the run once, with the command line, before any input is tried.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitialiseRun(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input is read twice: first straight from memory by the INFO readers, then as a scratch
    // file by the chunk walk and the writer.
    const ByteView in(data, size);
    (void)riff::FormOf(in.subspan(0, std::min<std::size_t>(size, 12)));

    // The INFO readers over the bytes as they are.
    const long list = riff::FindListInfo(in);
    // A negative result means no LIST/INFO was found; otherwise it is an offset into the input, so
    // the readers see the bytes from there to the end.
    if (list >= 0) {
        const ByteView listBytes = in.subspan(std::size_t(list));
        // Each field id is mapped to its INFO entry id, and that entry is looked up and read as
        // text.
        for (std::string_view id : fuzz::kFieldIds) {
            const std::string_view info = riff::InfoIdFor(id);
            (void)riff::FindInfoEntry(listBytes, info);
            (void)riff::GetInfoText(listBytes, info);
        }
        (void)riff::GetInfoText(listBytes, "IID3");
    }

    // The file is named ".wav" whatever the bytes hold, so the walk alone decides the form.
    const QString path = fuzz::WriteScratch(QStringLiteral("riff.wav"), in);
    FileReader file;
    fuzz::Check(file.open(path), "scratch file does not open");
    (void)riff::FindRiffChunks(file, riff::Find::DataOnly);
    (void)riff::FindRiffChunks(file, riff::Find::ListOnly);
    const riff::ChunkOffsets chunks = riff::FindRiffChunks(file, riff::Find::Both);
    // A negative offset means the chunk was not found; any other offset must lie inside the file.
    fuzz::Check(chunks.data < 0 || std::uint64_t(chunks.data) < file.size(), "data chunk found past the end");
    fuzz::Check(chunks.list < 0 || std::uint64_t(chunks.list) < file.size(), "LIST chunk found past the end");

    // When the file cannot be opened as a RIFF image, the input ends here.
    std::optional<riff::RiffImage> image = riff::OpenRiff(file, chunks);
    if (!image)
        return 0;
    (void)riff::GetV1Block(*image);
    (void)riff::ListSize(*image);
    // Pieces marked original are copied from the file when rendered, so each must lie inside it.
    FilePlan plan = riff::RenderRiff(*image).plan;
    for (const Piece& p : plan)
        if (p.original)
            fuzz::Check(p.from + p.length <= file.size(), "an unedited RIFF image reads past the end of the file");

    // The edits set a title with Japanese text, clear the comment with an empty text and put a new
    // ID3v1 block; the input size's parity picks the last flag, so both values are tried.
    riff::SetInfoText(*image, "INAM", QStringLiteral("春の小川"));
    riff::SetInfoText(*image, "ICMT", QString());
    riff::PutV1Block(*image, NewV1Block(), size % 2 == 0);
    plan = riff::RenderRiff(*image).plan;
    for (const Piece& p : plan)
        if (p.original)
            fuzz::Check(p.from + p.length <= file.size(), "an edited RIFF image reads past the end of the file");
    return 0;
}
