// The loader as a whole: one row read from the bytes as a file of each kind the
// list accepts, both sides, with the picture thumbnail and the audio format.
#include "FuzzSupport.h"

#include "model/RowStore.h"
#include "model/Genres.h"
#include "media/wma/WmaErrorGate.h"
#include "model/UserPrompt.h"
#include "tags/Loader.h"

using namespace quillory;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitialiseRun(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const GenreTable genres(GenreLanguage::Japanese);
    static SilentPrompt prompt;
    static WmaErrorGate gate(prompt);
    static const char* const kExtensions[] = {".mp3", ".rmp", ".wav", ".wma"};
    const ByteView in(data, size);
    TagOptions options;
    options.listPictures = true;
    options.forceAudioFormat = true;
    options.columnMask = 0x7FFF;
    for (const char* ext : kExtensions) {
        const QString path = fuzz::WriteScratch(QStringLiteral("load") + QLatin1String(ext), in);
        RowStore store;
        store.AddPlaceholderRow(path, QStringLiteral("load") + QLatin1String(ext), false);
        TagLoader loader(options, &genres);
        loader.setWmaGate(&gate);
        loader.LoadRow(store, 0, path, false, true, true);
        fuzz::Check(store.row(0).isRead(), "a row was not read");
        fuzz::RemoveFile(path);
    }
    return 0;
}
