#pragma once
// The fixture of the operations that work on files through rows (deleting,
// converting): a scratch folder, the tag options, the genre table, a prompt that
// refuses what its script does not answer, and a store whose rows are read from the
// files added.
#include "model/Genres.h"
#include "model/RowStore.h"
#include "model/TagOptions.h"
#include "support/Files.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace quillory {
class FileOps;
}

namespace quillory::test {

class RowFilesTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    TagOptions options;
    GenreTable genres{GenreLanguage::Japanese};
    ScriptedPrompt prompt{Answer::Abort};
    RowStore store;
    FileOps* ops = nullptr; // none: the real system

    // The file written and read into a new row (both sides, change marks reset).
    int add(const QString& name, ByteView content);
    Bytes file(int i) { return readBytes(store.row(i).path()); }
    // The row as the loader reads the file now.
    ListRow reread(int i);
    QString v2(const ListRow& r, int field) const { return r.sub[std::size_t(v2Base(store.side()) + field)]; }
};

} // namespace quillory::test
