// Tag deletion, rebuild and conversion as a property. The input is a file (its first
// two bytes choose the extension, the operation and the creation settings); its row is
// read and the operation run over it as the window runs it, then the file is read again:
//  * a run that failed or was refused leaves the file byte for byte as it was;
//  * the audio (MPEG frames after the zero bytes behind a tag, the RIFF data chunk's
//    MPEG bytes, the WAVE data chunk, the ASF data object) is unchanged, whatever form
//    the file ends up in;
//  * deleting the ID3v1 block keeps every other frame, chunk or attribute;
//  * a conversion within one ID3v2 version keeps every frame that is not a field of
//    the list.
#include "FuzzSupport.h"

#include "model/Genres.h"
#include "model/RowStore.h"
#include "model/UserPrompt.h"
#include "media/wma/WmaErrorGate.h"
#include "tags/Loader.h"
#include "tags/TagConvert.h"
#include "tags/TagDelete.h"

#include <algorithm>
#include <set>

using namespace quillory;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitialiseRun(argc, argv);
    return 0;
}

namespace {


// The audio as its bytes: a tag's zero padding is not audio, whichever side of the
// tag's end a reader puts it.
Bytes audioBytes(const fuzz::FileLayout& l)
{
    Bytes a = l.audio;
    if (l.form == fuzz::FileForm::Mpeg || l.form == fuzz::FileForm::Riff) {
        const auto first = std::find_if(a.begin(), a.end(), [](std::uint8_t b) { return b != 0; });
        a.erase(a.begin(), first);
    }
    return a;
}

bool isListField(const std::string& id)
{
    static const std::set<std::string> kFields = {
        "TIT2", "TPE1", "TALB", "TCON", "TRCK", "TYER", "TDRC", "COMM", "TCOM", "TEXT", "TPUB", "TPOS",
        "USLT", "TCOP", "TSSE", "WXXX", "TT2",  "TP1",  "TAL",  "TCO",  "TRK",  "TYE",  "COM",  "TCM",
        "TXT",  "TPB",  "TPA",  "LYR",  "TCR",  "TSS",  "WXX",  "APIC", "PIC"};
    return kFields.count(id) != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const GenreTable genres(GenreLanguage::Japanese);
    static fuzz::YesPrompt prompt;
    static WmaErrorGate gate(prompt);
    static const char* const kExtensions[] = {".mp3", ".rmp", ".wav", ".wma"};

    const std::uint8_t pick = data[0], opts = data[1];
    const QString path = fuzz::WriteScratch(QStringLiteral("convert") + QLatin1String(kExtensions[pick & 3]),
                                            data + 2, size - 2);
    const int operation = (pick >> 2) & 3; // delete v1, delete v2, delete v2 with rebuild, convert
    TagOptions options;
    options.versionIndex = opts & 3;
    options.encodingIndex = (opts >> 2) % 3;
    options.unsynchronise = opts & 0x10;
    options.littleEndian = opts & 0x20;
    options.v1InsideRiff = pick & 0x10;
    options.renameToRmp = pick & 0x20;

    const Bytes before = fuzz::ReadWholeFile(path);
    RowStore store;
    store.AddPlaceholderRow(path, {}, false);
    TagLoader loader(options, &genres);
    loader.setWmaGate(&gate);
    loader.LoadRow(store, 0, path, false, true, true);
    ListRow& row = store.row(0);
    if (!row.isRead())
        return 0;
    row.selected = true;
    const int versionBefore = before.size() >= 4 && startsWith(before, "ID3") ? before[3] : -1;

    WriterContext context(options, &genres, prompt);
    context.wmaGate = &gate;
    bool failed = false;
    if (operation < 3) {
        const DeleteSummary s = DeleteSelectedTags(store, operation == 0 ? DeleteSide::V1 : DeleteSide::V2,
                                                   operation == 2, context, loader);
        failed = s.failed > 0 || s.skipped > 0;
    } else {
        ConvertChoice choice;
        choice.format = options.versionIndex;
        choice.code = options.encodingIndex;
        choice.unsync = options.unsynchronise;
        choice.bigEndian = !options.littleEndian;
        const ConvertSummary s = ConvertSelectedRows(store, choice, context, loader);
        failed = s.failed > 0 || s.skipped > 0;
    }
    const QString newPath = store.row(0).path();
    const Bytes after = fuzz::ReadWholeFile(newPath);
    fuzz::KeepOnFailure(&before, &after);
    const auto cleanUp = [&] {
        fuzz::RemoveFile(path);
        fuzz::RemoveFile(newPath);
    };
    if (failed && newPath == path) {
        fuzz::Check(after == before, "a run that failed or was refused changed the file");
        cleanUp();
        return 0;
    }
    if (after == before) {
        cleanUp();
        return 0;
    }
    const bool wma = LowerExtension(path) == QLatin1String(".wma");
    const fuzz::FileLayout was = fuzz::ReadLayout(before, wma);
    const fuzz::FileLayout now = fuzz::ReadLayout(after, LowerExtension(newPath) == QLatin1String(".wma"));
    // A second ID3v2 tag behind the first is kept; once the first is gone it is the
    // file's tag, and the audio starts behind it (read as audio before, as a tag after).
    const Bytes wasAudio = audioBytes(was), nowAudio = audioBytes(now);
    const bool same = wasAudio == nowAudio;
    const std::size_t cut = wasAudio.size() - std::min(wasAudio.size(), nowAudio.size());
    const bool behindSecondTag = !same && cut >= 3 && startsWith(wasAudio, "ID3") &&
                                 std::equal(nowAudio.begin(), nowAudio.end(), wasAudio.begin() + std::ptrdiff_t(cut));
    // The same with a second ID3v1 block in front of the one deleted: it is the file's
    // ID3v1 block then.
    const bool beforeSecondV1 = !same && cut == 128 && startsWith(ByteView(wasAudio).subspan(nowAudio.size()), "TAG") &&
                                std::equal(nowAudio.begin(), nowAudio.end(), wasAudio.begin());
    fuzz::Check(same || behindSecondTag || beforeSecondV1, "the audio changed: " + std::to_string(was.audio.size()) +
                                                               " -> " + std::to_string(now.audio.size()) + " bytes");
    const bool keepAll = operation == 0;
    const bool sameVersion = operation == 3 && versionBefore >= 2 && versionBefore == options.versionIndex + 1;
    if (keepAll || sameVersion) {
        std::multiset<fuzz::TagPiece> kept(now.pieces.begin(), now.pieces.end());
        for (const fuzz::TagPiece& p : was.pieces) {
            if (keepAll && p.id == "INFO/IID3")
                continue; // the ID3v1 block inside a RIFF MP3 is what goes
            if (sameVersion && isListField(p.id))
                continue;
            const auto found = kept.find(p);
            fuzz::Check(found != kept.end(), "a piece " + p.id + " (" + std::to_string(p.content.size()) +
                                                 " bytes) is gone or changed");
            if (found != kept.end())
                kept.erase(found);
        }
    }
    cleanUp();
    return 0;
}
