#include "tags/Id3v2Reader.h"

#include "model/Genres.h"
#include "platform/Limits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace quillory::id3v2 {
namespace {

// Index just after the terminator of a text that starts at `from`: one zero byte,
// or for UTF-16 a zero code unit aligned to the text's start.
std::optional<std::size_t> afterTerminator(ByteView content, std::size_t from, int encoding)
{
    if (from > content.size())
        return std::nullopt;
    if (encoding == 1 || encoding == 2) {
        for (std::size_t i = from; i + 1 < content.size(); i += 2)
            if (content[i] == 0 && content[i + 1] == 0)
                return i + 2;
        return std::nullopt;
    }
    auto zero = std::find(content.begin() + std::ptrdiff_t(from), content.end(), std::uint8_t(0));
    if (zero == content.end())
        return std::nullopt;
    return std::size_t(zero - content.begin()) + 1;
}

bool isMarkByte(std::uint8_t b) { return b == 0xFE || b == 0xFF; }

// COMM/USLT: encoding, language, description, text. Only an empty description is
// accepted (for UTF-16 with a mark, any description that begins with a mark, which
// then ends at its aligned terminator).
QString commentText(ByteView content, int encoding)
{
    constexpr std::size_t kDescriptionAt = 4;
    if (content.size() <= kDescriptionAt)
        return {};
    std::optional<std::size_t> textAt;
    if (encoding == 1) {
        if (content.size() < kDescriptionAt + 2 || !isMarkByte(content[kDescriptionAt]) ||
            !isMarkByte(content[kDescriptionAt + 1]))
            return {};
        textAt = afterTerminator(content, kDescriptionAt, 1);
    } else if (encoding == 2) {
        if (content.size() < kDescriptionAt + 2 || content[kDescriptionAt] != 0 ||
            content[kDescriptionAt + 1] != 0)
            return {};
        textAt = kDescriptionAt + 2;
    } else {
        if (content[kDescriptionAt] != 0)
            return {};
        textAt = kDescriptionAt + 1;
    }
    if (!textAt)
        return {};
    return DecodeFrameText(content.subspan(*textAt), encoding);
}

// WXXX: encoding, description, URL. The URL itself is plain text; a UTF-16 frame's
// URL is read as UTF-16 only when it carries its own mark.
QString urlText(ByteView content, int encoding)
{
    std::optional<std::size_t> urlAt = afterTerminator(content, 1, encoding);
    if (!urlAt)
        return {};
    ByteView url = content.subspan(*urlAt);
    if (encoding == 1 || encoding == 2) {
        const bool marked = url.size() >= 2 && ((url[0] == 0xFF && url[1] == 0xFE) || (url[0] == 0xFE && url[1] == 0xFF));
        return DecodeFrameText(url, marked ? 1 : 0);
    }
    return DecodeFrameText(url, encoding);
}

// APIC: encoding, MIME type, picture type, description, data; 2.2 PIC has a
// three-letter image format in place of the MIME type.
QString pictureDescription(ByteView content, int encoding, bool threeLetterFormat)
{
    std::size_t descriptionAt;
    if (threeLetterFormat) {
        descriptionAt = 1 + 3 + 1;
    } else {
        std::optional<std::size_t> afterMime = afterTerminator(content, 1, 0);
        if (!afterMime)
            return {};
        descriptionAt = *afterMime + 1;
    }
    std::optional<std::size_t> end = afterTerminator(content, descriptionAt, encoding);
    if (!end)
        return {};
    return DecodeFrameText(content.subspan(descriptionAt, *end - descriptionAt), encoding);
}

FrameText readFrame(ByteView buffer, const Frame& frame, int version, bool tagUnsync)
{
    FrameText result;
    const std::string_view id = frame.id(buffer);
    if (version >= 4 && (id == "3DI" || id == "SEEK")) {
        result.text = QStringLiteral("1");
        result.position = long(frame.pos);
        return result;
    }
    if (frame.size <= 1)
        return result;
    Bytes scratch, inflated;
    std::optional<ByteView> payload = FramePayload(buffer, frame, version, tagUnsync, scratch, inflated);
    if (!payload || payload->size() <= 1)
        return result;
    const ByteView content = *payload;
    const int encoding = content[0];
    const FrameKind kind = KindOfFrame(id);
    const bool hasLanguage = kind == FrameKind::Comment;

    if (kind == FrameKind::Picture) {
        result.text = QString::number(frame.size - 1);
        result.pictureDescription = pictureDescription(content, encoding, id.size() == 3);
    } else if (hasLanguage) {
        result.text = commentText(content, encoding);
    } else if (kind == FrameKind::Url) {
        result.text = urlText(content, encoding);
    } else {
        result.text = DecodeFrameText(content.subspan(1), encoding);
    }
    result.textCode = TextCodeOfFrame(content, hasLanguage);
    result.position = long(frame.pos);
    return result;
}

} // namespace

FrameText GetFrameText(ByteView buffer, int version, std::string_view id23, bool tagUnsync)
{
    Header h;
    if (ParseHeader(buffer, h) && version >= 4)
        tagUnsync = tagUnsync || (h.flags & kFlagUnsync);
    std::optional<Frame> found = FindFrame(buffer, version, MapFrameId(id23, version));
    // 2.4 keeps the year in TDRC; older taggers still write TYER there.
    if (!found && version >= 4 && id23 == "TYER")
        found = FindFrame(buffer, version, id23);
    if (!found)
        return {};
    return readFrame(buffer, *found, version, tagUnsync);
}

QString ExpandGenreReferences(const QString& text, const GenreTable* genres)
{
    const bool hasOpen = text.contains(u'(');
    if (!text.contains(u')') || (hasOpen && !text.startsWith(u'(')))
        return text;

    auto genreName = [genres](int n) -> QString {
        if (!genres)
            return {};
        if (n < 0 || n > 255)
            return GenreTable::unclassifiable();
        return genres->GenreName(n);
    };

    QString out;
    QString rest = text;
    while (true) {
        const qsizetype open = rest.indexOf(u'(');
        const qsizetype close = rest.indexOf(u')');
        if (open < 0 || close < 0 || (open + 1 < rest.size() && rest[open + 1] == u'(')) {
            const qsizetype doubled = rest.indexOf(QLatin1String("(("));
            if (doubled >= 0 && close >= 0) {
                // "((" escapes a literal "(": keep the text from the second "(" on.
                const qsizetype from = doubled + 1;
                out += u' ';
                if (close >= from)
                    out += rest.mid(from, close - from + 1);
                return out;
            }
            if (!rest.isEmpty()) {
                out += u' ';
                out += rest;
            }
            return out;
        }
        if (close < open)
            return out; // ")...(": no number between them
        bool ok = false;
        const int n = rest.mid(open + 1, close - open - 1).toInt(&ok, 10);
        if (!ok)
            return out;
        if (!out.isEmpty())
            out += u' ';
        out += genreName(n);
        rest = rest.mid(close + 1);
    }
}

} // namespace quillory::id3v2
