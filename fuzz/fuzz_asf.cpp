// ASF (WMA) headers: the Header Object parse with its attribute objects, the values
// read from File/Stream Properties, attribute edits rendered and parsed again, and
// the editor's attribute readers over the file. An unedited header renders as read.
#include "FuzzIds.h"
#include "FuzzSupport.h"

#include "media/wma/AsfAttributes.h"
#include "media/wma/AsfHeader.h"
#include "media/wma/WmaEditor.h"

#include <algorithm>
#include <cstring>

using namespace quillory;

// libFuzzer calls this once before the first input, so the shared run setup happens a single time
// per process.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitialiseRun(argc, argv);
    return 0;
}

namespace {

// Every input is checked against these attribute names, at the header level and again through the
// editor. Any name the input does not hold takes the not-found path.
const char16_t* const kNames[] = {u"Title",          u"Author",          u"Copyright",     u"Description",
                                  u"Rating",         u"WM/AlbumTitle",   u"WM/Track",      u"WM/TrackNumber",
                                  u"WM/Year",        u"WM/Genre",        u"WM/Composer",   u"WM/Writer",
                                  u"WM/Publisher",   u"WM/PartOfSet",    u"WM/Picture",    u"WM/Lyrics",
                                  u"WM/UserWebURL",  u"WM/EncodingSettings", u"Duration",  u"Bitrate"};

// Parses only the header object and then checks two properties. First, a parsed header must render
// to bytes that parse again. Second, when the header was taken whole, the unedited render must
// equal the bytes that were read.
void headerLevel(ByteView in)
{
    // Inputs shorter than the prefix cannot hold the size field read next, so nothing is tried.
    if (in.size() < asf::kHeaderObjectPrefix)
        return;
    std::uint64_t declared = 0;
    // These are the 8 bytes after the 16-byte object GUID, copied in host byte order.
    std::memcpy(&declared, in.data() + 16, 8);
    // For example, a declared size of 30 on a 100-byte input parses the first 30 bytes. A declared
    // size of 500 on the same input parses all 100.
    const ByteView headerBytes = declared <= in.size() ? in.subspan(0, std::size_t(declared)) : in;
    asf::ParsedHeader parsed = asf::ParseHeader(headerBytes);
    // With no header there is nothing left to check here, but the editor pass in the entry still
    // runs over the same bytes.
    if (!parsed.header)
        return;
    asf::Header& header = *parsed.header;
    (void)asf::ReadFileProperties(header);
    (void)asf::ReadTotalBitrate(header);
    // Each name is looked up both as a list and as a first match. Only the first match's value
    // goes through the UTF-16 decoder.
    for (const char16_t* name : kNames) {
        (void)asf::FindAttributes(header, QStringView(name));
        if (const asf::Attribute* a = asf::FindFirstAttribute(header, QStringView(name)))
            (void)asf::DecodeUtf16z(a->value);
    }

    const Bytes rendered = asf::RenderHeader(header);
    fuzz::Check(asf::ParseHeader(rendered).header.has_value(), "a rendered ASF header does not parse again");
    // The byte-for-byte comparison runs only when the declared size matched the slice. With the
    // 500-on-100 example it is skipped, because the slice was cut short.
    if (declared == headerBytes.size())
        fuzz::Check(rendered == Bytes(headerBytes.begin(), headerBytes.end()),
                    "an unedited ASF header renders differently from the bytes read");

    // The edits cover a non-ASCII string and a 4-byte little-endian DWORD of 7. They also set a
    // 40000-character value, over 80000 bytes at two bytes per character, and delete a name the
    // input may not hold.
    asf::SetAttribute(header, QStringLiteral("Title"), asf::StoredType::String, asf::EncodeUtf16z(QStringLiteral("春の小川")));
    asf::SetAttribute(header, QStringLiteral("WM/TrackNumber"), asf::StoredType::Dword, Bytes{7, 0, 0, 0});
    asf::SetAttribute(header, QStringLiteral("WM/Lyrics"), asf::StoredType::String,
                      asf::EncodeUtf16z(QString(40000, QChar(u'歌'))));
    asf::DeleteAttributes(header, u"Author");
    const Bytes edited = asf::RenderHeader(header);
    fuzz::Check(asf::ParseHeader(edited).header.has_value(), "an edited ASF header does not parse again");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView in(data, size);
    headerLevel(in);

    // The editor's readers over the same bytes as a file.
    const QString path = fuzz::WriteScratch(QStringLiteral("asf.wma"), in);
    // When the editor does not open there is nothing to close, so the input ends here.
    WmaOpenResult opened = OpenWmaEditor(path);
    if (!opened)
        return 0;
    WmaEditor& editor = *opened.editor;
    for (const char16_t* name : kNames)
        (void)ReadWmaAttribute(editor, QString::fromUtf16(name));
    TagOptions options;
    // The two flags are flipped together after each id, so successive ids are read with the flags
    // alternating.
    for (std::string_view id : fuzz::kFieldIds) {
        (void)GetWmaFrameText(editor, id, options);
        options.wmaTrackNumberAttr = !options.wmaTrackNumberAttr;
        options.wmaShowOldTrack = !options.wmaShowOldTrack;
    }
    (void)ReadWmaPicture(editor);
    (void)ReadWmaAudioValues(editor);
    // The editor is closed only after every reader has run over it.
    CloseWmaEditor(editor);
    return 0;
}
