#pragma once
// Reads the text of a few fields of one file straight from the file, without a row:
// one open and one read of the tag serve all the fields asked for. Used where a
// decision needs the file's own text (the untagged search, and whatever else must
// look at a file as it is on disk).
#include "model/ListRow.h"
#include "model/TagOptions.h"

#include <QString>
#include <span>
#include <string_view>
#include <vector>

namespace quillory {

class GenreTable;

struct FileFieldText {
    QString text;
    // false: the file's format cannot hold the field at all (a RIFF file and a field
    // without an INFO entry); the text is then empty.
    bool possible = true;
};

// The fields named by their ID3v2.3 frame ids, in that order, as stored on one side
// of the file at path. PrimarySide::V2 is the tag side of the format: the ID3v2 tag
// of a file beginning with "ID3" (unsynchronisation undone), the INFO list of a file
// beginning with "RIFF", the attributes of a ".wma" file; any other file has none.
// PrimarySide::V1 is the ID3v1 block in the last 128 bytes. Texts are as stored (a
// genre reference such as "(17)" is not expanded; the ID3v1 genre is the name of its
// byte from genres). A file that cannot be opened gives empty texts.
// readable, when given, tells such a file (and a tag side that could not be read: a
// read error, an ID3v2 tag too large to read, WMA attributes that cannot be opened)
// from one that holds no tag: a caller that puts the texts back into a row must not
// take the empty texts of an unreadable file for the file's own.
std::vector<FileFieldText> ReadFileFields(const QString& path, std::span<const std::string_view> ids23,
                                          PrimarySide side, const TagOptions& options, const GenreTable* genres,
                                          bool* readable = nullptr);

} // namespace quillory
