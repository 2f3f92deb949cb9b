#pragma once
// The untagged-file search: the state of its dialog as data and the filter the
// folder walk consults, which lets a file into the list only when one of the chosen
// fields is not filled in.
#include "model/ListRow.h"
#include "model/TagOptions.h"
#include "tags/FieldRead.h"

#include <QString>
#include <array>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace quillory {

class GenreTable;

inline constexpr int kUntaggedFieldCount = 15;

// A field box of the dialog, indexed by its Tag.
struct UntaggedFieldBox {
    std::u16string_view caption;
    std::string_view id23; // the ID3v2.3 frame id it examines
};
const std::array<UntaggedFieldBox, kUntaggedFieldCount>& UntaggedFieldBoxes();
// The Tag of the box that examines a frame id, or -1.
int UntaggedTagOfFrame(std::string_view id23);

// A file type box; its extension is the caption from the second character on.
struct UntaggedTypeBox {
    std::u16string_view caption; // "*.mp3"
    std::u16string_view hint;
    QString extension() const;   // ".mp3"
};
inline constexpr int kUntaggedTypeCount = 4;
const std::array<UntaggedTypeBox, kUntaggedTypeCount>& UntaggedTypeBoxes();
// The extension text of all four types, in box order.
QString UntaggedAllTypes(); // ".mp3.rmp.wma.wav"

using UntaggedFlags = std::array<bool, kUntaggedFieldCount>;

// What the window keeps for the run of the program (never saved).
struct UntaggedChoice {
    UntaggedFlags fields{}; // by box Tag
    QString types;          // extension text; empty until the dialog was confirmed once
};

// The dialog's boxes. Created when the dialog opens; confirm() hands the choice back.
class UntaggedDialogState {
public:
    // In the ID3v1 view the boxes past "コメント" are disabled and unchecked, and their
    // flags in choice cleared: ID3v1 has no such fields.
    UntaggedDialogState(UntaggedChoice& choice, PrimarySide view);

    bool fieldChecked(int tag) const { return checked_[std::size_t(tag)]; }
    bool fieldEnabled(int tag) const;
    void setFieldChecked(int tag, bool on) { checked_[std::size_t(tag)] = on; }

    bool typeChecked(int index) const { return types_[std::size_t(index)]; }
    // A click on a type box: with only RIFF kinds (".rmp", ".wav") ticked, the boxes of
    // fields an INFO list cannot hold are disabled; their check marks stay.
    void clickType(int index, bool on);

    int checkedFieldCount() const;
    QString extensionText() const; // from the ticked type boxes, in box order

    // OK: every box's state goes to the flags; when at least one field is ticked the
    // types too. Returns whether the gathering runs (some field ticked).
    bool confirm();

private:
    UntaggedChoice& choice_;
    PrimarySide view_;
    UntaggedFlags checked_{};
    std::array<bool, kUntaggedTypeCount> types_{};
    bool riffOnly_ = false;
};

// Reads fields of one file on one side (ReadFileFields, or a fake in tests).
using UntaggedReader = std::function<std::vector<FileFieldText>(
    const QString& path, std::span<const std::string_view> ids23, PrimarySide side)>;
// The reader of the files themselves.
UntaggedReader FileUntaggedReader(const TagOptions& options, const GenreTable& genres);

// Decides for each file whether the search adds it; set as GatherOptions'
// untaggedFilter for the search's gathering only.
class UntaggedFilter {
public:
    // view: the side examined (the tag side in the ID3v2 view, ID3v1 in the ID3v1 view).
    UntaggedFilter(const UntaggedChoice& choice, PrimarySide view, UntaggedReader reader);

    // True when the file's extension (case ignored) is among the chosen types and any
    // chosen field the file's format can hold is empty (or, on the ID3v1 side, names
    // no genre). The file is read once for all the fields.
    bool operator()(const QString& path) const;

private:
    QString types_;
    PrimarySide view_;
    std::vector<std::string_view> ids_;
    UntaggedReader reader_;
};

} // namespace quillory
