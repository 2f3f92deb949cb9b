/*
 * Each added file becomes the last row of store and is loaded at once; reread loads the same path
 * into a separate store, so tests see the file's present state without touching the original row.
 */
#include "support/RowFiles.h"

#include "tags/Loader.h"

namespace quillory::test {

int RowFilesTest::add(const QString& name, ByteView content)
{
    const QString path = dir.write(name, content);
    store.AddPlaceholderRow(path, {}, false);
    const int i = store.count() - 1;
    TagLoader loader(options, &genres);
    loader.LoadRow(store, i, path, false, true, true);
    return i;
}

ListRow RowFilesTest::reread(int i)
{
    RowStore fresh;
    fresh.AddPlaceholderRow(store.row(i).path(), {}, false);
    TagLoader loader(options, &genres);
    loader.LoadRow(fresh, 0, store.row(i).path(), false, true, true);
    return fresh.row(0);
}

} // namespace quillory::test
