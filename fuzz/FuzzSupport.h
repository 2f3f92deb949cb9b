#pragma once
// What the fuzz targets share: scratch files (the readers take paths), a hard check
// that stops the run, and independent views of a file's tag pieces and audio that
// the write target compares before and after a write.
#include "model/UserPrompt.h"
#include "platform/Bytes.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillory::fuzz {

// Called from each target's LLVMFuzzerInitialize: a QCoreApplication for the Qt
// parts (image plugins) and the C locale of the program.
void InitialiseRun(int* argc, char*** argv);

// Says yes to every question, as "--yes-all" does (the write targets).
class YesPrompt : public UserPrompt {
public:
    void ShowMessage(const QString&, const QString&, PromptIcon) override {}
    Answer Ask(Question& q) override
    {
        for (Answer a : {Answer::All, Answer::Yes, Answer::Ok})
            if (q.buttons.contains(a))
                return a;
        return q.buttons.isEmpty() ? Answer::Ok : q.buttons.front();
    }
};


// A folder of this process in /dev/shm (else $TMPDIR, else /tmp), made once.
const QString& ScratchFolder();
// Writes the bytes to name in the scratch folder (replacing it) and returns the path.
QString WriteScratch(const QString& name, const std::uint8_t* data, std::size_t size);
inline QString WriteScratch(const QString& name, ByteView bytes) { return WriteScratch(name, bytes.data(), bytes.size()); }
// The whole file; empty when it cannot be read.
Bytes ReadWholeFile(const QString& path);
void RemoveFile(const QString& path);

// Files Fail saves into $QUILLORY_FUZZ_KEEP (when set) as before/after, to look at.
void KeepOnFailure(const Bytes* before, const Bytes* after);
// Prints the message and aborts: an invariant of the program does not hold.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool ok, const std::string& what)
{
    if (!ok)
        Fail(what);
}

// One tag piece as stored: an ID3v2 frame (id, content after its header, with
// whole-tag unsynchronisation undone), a top-level RIFF chunk or INFO sub-chunk
// ("INFO/" + id), or an ASF attribute ("asf:" + name, type, stream, language, value).
struct TagPiece {
    std::string id;
    Bytes content;
    bool operator==(const TagPiece&) const = default;
    auto operator<=>(const TagPiece&) const = default;
};

enum class FileForm { Mpeg, Riff, Asf };
struct FileLayout {
    FileForm form = FileForm::Mpeg;
    Bytes audio;                 // MPEG: between the ID3v2 tag and the ID3v1 block or
                                 // the end; RIFF: the data chunk's bytes; ASF: the data object
    int id3Version = 0;          // 0 without an ID3v2 tag
    std::vector<TagPiece> pieces; // in file order
    bool hasV1 = false;
};
// Reads the layout with walkers of its own (sizes clipped to the file; a walk stops
// at the first piece that does not fit).
// asf: the file's name ends in ".wma" (other ASF files are handled as plain MP3).
FileLayout ReadLayout(ByteView file, bool asf);

} // namespace quillory::fuzz
