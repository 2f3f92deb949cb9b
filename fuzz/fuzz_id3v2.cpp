// ID3v2 from raw bytes: header, extended header, unsynchronisation, the frame walk,
// every field's decoding, the tag opened for editing and rendered again, the growth
// estimate and one edit. A tag rendered without edits must read as the tag it came from.
#include "FuzzIds.h"
#include "FuzzSupport.h"

#include "model/Genres.h"
#include "media/Picture.h"
#include "tags/PictureFrame.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"

using namespace quillory;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitialiseRun(argc, argv);
    return 0;
}

namespace {

// Every listed id is read. The TCON text also has its genre references expanded against the table.
void readEveryField(ByteView buffer, int version, const GenreTable& genres)
{
    for (std::string_view id : fuzz::kFieldIds) {
        const id3v2::FrameText t = id3v2::GetFrameText(buffer, version, id);
        if (id == "TCON")
            (void)id3v2::ExpandGenreReferences(t.text, &genres);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const GenreTable genres(GenreLanguage::Japanese);
    const ByteView in(data, size);
    id3v2::Header header;
    if (!id3v2::ParseHeader(in, header)) {
        // Bytes that are no tag: a frame body of the version the first byte picks.
        if (size == 0)
            return 0;
        // For example, a first byte of 7 gives 7 % 3 = 1, which is version 3. The body then starts
        // at the second byte.
        const int version = 2 + data[0] % 3;
        const ByteView body = in.subspan(1);
        readEveryField(body, version, genres);
        // The walk stops when NextFrame gives a negative position or reaches the end. Each
        // non-negative step must move forward, or the loop would never end.
        for (long pos = 0; pos >= 0 && pos < long(body.size());) {
            const long next = id3v2::NextFrame(body, pos, version);
            if (next >= 0)
                fuzz::Check(next > pos, "the frame walk does not move on");
            pos = next;
        }
        for (const id3v2::Frame& f : id3v2::WalkFrames(body, version))
            fuzz::Check(f.end() <= body.size(), "a walked frame runs past the buffer");
        (void)LocatePictureData(body, version);
        return 0;
    }

    std::uint32_t v3Padding = 0;
    (void)id3v2::ExtendedHeaderLength(in, &v3Padding);
    // These calls run on the tag as given, and then again after unsynchronisation is undone.
    fuzz::Check(id3v2::WalkEnd(in, header.version) <= in.size(), "the walk ends past the tag");
    (void)id3v2::PaddingSize(in);
    readEveryField(in, header.version, genres);
    (void)FirstPictureData(in, header.version);

    const Bytes plain = id3v2::Deunsynchronised(in);
    readEveryField(plain, header.version, genres);
    // For any input, unsynchronising and then undoing it must give back the exact bytes.
    fuzz::Check(id3v2::Deunsynchronised(id3v2::Unsynchronised(in)) == Bytes(in.begin(), in.end()),
                "unsynchronisation does not undo");

    std::optional<id3v2::EditableTag> tag = id3v2::OpenTag(in);
    if (!tag)
        return 0;
    (void)id3v2::UnchangeableTagKind(*tag);
    (void)id3v2::CombinedTextCode(*tag);
    id3v2::EstimatedTexts texts;
    // Odd slots hold Japanese text. Even slots hold ASCII followed by a four-byte UTF-8 sequence,
    // so the estimate sees multi-byte characters.
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = i % 2 ? QStringLiteral("春の小川～") : QString::fromUtf8("Title \xF0\x9F\x8E\xB5");
    // The last argument follows the parity of the input size, so both settings are reached.
    const long estimate = id3v2::EstimateGrowth(tag->tag, tag->version, texts, size % 2 == 0);
    (void)id3v2::ChooseWriteMode(tag->flags(), id3v2::PaddingSize(tag->tag), estimate, 128, false);

    (void)id3v2::RenderTag(*tag, true);
    // Only the render with false as its second argument is checked. The one above is only run.
    const std::optional<Bytes> rendered = id3v2::RenderTag(*tag, false);
    if (rendered) {
        // Nothing was edited: the rendered tag reads as the one it came from.
        const std::optional<id3v2::EditableTag> again = id3v2::OpenTag(*rendered);
        fuzz::Check(again.has_value(), "a rendered tag does not open again");
        // The comparison is by decoded text per listed id, not by bytes. Frames outside the list
        // are not compared.
        for (std::string_view id : fuzz::kFieldIds) {
            const QString before = id3v2::GetFrameText(tag->tag, tag->version, id).text;
            const QString after = id3v2::GetFrameText(again->tag, again->version, id).text;
            fuzz::Check(before == after, "an unedited " + std::string(id) + " reads differently after rendering: \"" +
                                             before.toStdString() + "\" -> \"" + after.toStdString() + "\"");
        }
    }

    // One edit of each kind the writer makes.
    id3v2::EditableTag edited = *tag;
    // Size 6 gives code 3, size 7 gives 1 and size 8 gives 0. The flag is set when the size is a
    // multiple of 3.
    const id3v2::EncodingChoice choice{int(size % 4 == 2 ? 3 : size % 2), size % 3 == 0, -1};
    id3v2::SetFrameText(edited, "TIT2", QStringLiteral("夜明けのうた"), choice);
    id3v2::SetFrameText(edited, "COMM", QStringLiteral("コメント"), choice);
    // TPE1 is given an empty text, and the picture is given no value.
    id3v2::SetFrameText(edited, "TPE1", QString(), choice);
    id3v2::SetPictureFrame(edited, std::nullopt);
    // Unsynchronisation is turned on only for versions below 4, and only when the size is a
    // multiple of 5.
    edited.unsynchronise = tag->version < 4 && size % 5 == 0;
    (void)id3v2::RenderTag(edited, true);
    (void)id3v2::RenderTag(edited, false, 128);
    return 0;
}
