/*
 * Connects the two tag-delete buttons and the conversion command to handlers that work over the
 * selected rows. Each handler returns at once while the window is busy or nothing is selected,
 * asks its dialog, then writes inside a scope holding a LongOperation, a WriteRunPrompt tied to
 * the progress bar and cancel switch, a WindowWriterView and a WriterContext. For that scope the
 * window's tag options are replaced by the run's settings and put back at its end, because the
 * context holds a reference to them. Afterwards the editors, button counts and list are refreshed.
 */
#include "tags/ui/TagTools.h"

#include "app/ui/CommandRouter.h"
#include "app/ui/ControlRow.h"
#include "app/ui/EditPanels.h"
#include "app/ui/ListPane.h"
#include "app/ui/LongOperation.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TagEditing.h"
#include "app/ui/WindowDialogs.h"
#include "app/ui/WriteRun.h"
#include "model/UserPrompt.h"
#include "tags/Loader.h"
#include "tags/TagConvert.h"
#include "tags/TagDelete.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace quillory {

TagTools::TagTools(TDU3ZiruVozivDlg& window) : QObject(&window), window_(window)
{
    // Both buttons share one handler; the side that is deleted comes from the list's primary side,
    // not from the button pressed.
    for (int tag : {1, 2})
        connect(window_.editPanels()->tagDeleteButton(tag), &QPushButton::clicked, this,
                [this] { ID3TagV2DelSpBtnClick(); });
}

void TagTools::RegisterCommands(CommandRouter& router)
{
    // The command is enabled under the same conditions the handler checks before it runs.
    router.add(Cmd::TagConvert, [this] { TagChg1Click(); },
               [this] { return !window_.busy() && window_.rowStore().selectedCount() > 0; });
}

namespace {

// The creation settings of the moment: the combos and options of the window.
TagOptions currentSettings(TDU3ZiruVozivDlg& w)
{
    TagOptions o = w.tagOptions();
    // The combos and the stamp switch are read here, so their current values take precedence over
    // the stored options.
    o.versionIndex = w.editPanels()->versionBox()->currentIndex();
    o.encodingIndex = w.editPanels()->textCodeBox()->currentIndex();
    o.stamp = w.editPanels()->stampSwitch()->isChecked();
    return o;
}

} // namespace

void TagTools::ID3TagV2DelSpBtnClick()
{
    RowStore& store = window_.rowStore();
    if (window_.busy() || store.selectedCount() == 0)
        return;
    window_.EndCellEditor();
    // Any primary side other than V2 deletes the v1 side.
    const DeleteSide side = store.side() == PrimarySide::V2 ? DeleteSide::V2 : DeleteSide::V1;
    const std::vector<int> rows = store.selectedIndexes();
    TagDeleteRequest request;
    request.question = DeleteQuestionText(side, int(rows.size()));
    request.rebuildShown = side == DeleteSide::V2;
    request.rebuildEnabled = RebuildPossible(store, rows);
    request.settings = currentSettings(window_);
    const std::optional<TagDeleteAnswer> answer = window_.dialogs().confirmTagDelete(&window_, request);
    // nullopt means the dialog was cancelled, and nothing is written.
    if (!answer)
        return;
    {
        // The LongOperation ends at the closing brace, before the editors are refreshed below.
        LongOperation run(window_.operations(), window_.background(),
                          LongOperation::PauseFetch | LongOperation::ShowBusy);
        // The settings chosen with "設定" hold for this run only.
        TagOptions& options = window_.tagOptions();
        // ctx refers to the window's options, so the answer's settings are put there for the run
        // and saved is restored after it.
        const TagOptions saved = options;
        options = answer->settings;
        WriteRunPrompt runPrompt(window_.prompt(), window_.progressBar1(), window_.cancelSwitch());
        WindowWriterView view(window_.listView(), window_.statusPanels(), window_.settings().writeScroll, {});
        WriterContext ctx(options, &window_.genres(), runPrompt);
        ctx.wmaGate = &window_.wmaGate();
        ctx.view = &view;
        view.setPlayback(&window_.playback());
        DeleteSelectedTags(store, side, answer->rebuild, ctx, window_.loader());
        view.finish();
        options = saved;
    }
    window_.editing().ShowSelectedRowInEditors();
    window_.editing().RecountAndShowButtons();
    window_.listView()->viewport()->update();
}

void TagTools::TagChg1Click()
{
    RowStore& store = window_.rowStore();
    if (window_.busy() || store.selectedCount() == 0)
        return;
    window_.EndCellEditor();
    const std::vector<int> rows = store.selectedIndexes();
    const TagOptions settings = currentSettings(window_);
    const bool v2Shown = store.side() == PrimarySide::V2;
    // rows is not empty here because of the check above; the first selected row gives the dialog's
    // preset.
    const ConvertChoice preset =
        ConvertChoiceForRow(store.row(rows.front()), store.side(), v2Shown, settings.unsynchronise);
    const std::optional<ConvertChoice> choice = window_.dialogs().chooseConversion(
        &window_, StripAccelerator(CommandInfoOf(Cmd::TagConvert).caption),
        ConvertExplanationText(settings.versionIndex == 0), preset);
    if (!choice)
        return;
    ConvertSummary summary;
    {
        LongOperation run(window_.operations(), window_.background(),
                          LongOperation::PauseFetch | LongOperation::ShowBusy);
        TagOptions& options = window_.tagOptions();
        const TagOptions saved = options;
        // Unlike deletion, conversion runs with the window's current settings; the dialog's choice
        // is passed to ConvertSelectedRows instead.
        options = settings;
        WriteRunPrompt runPrompt(window_.prompt(), window_.progressBar1(), window_.cancelSwitch());
        WindowWriterView view(window_.listView(), window_.statusPanels(), window_.settings().writeScroll, {});
        WriterContext ctx(options, &window_.genres(), runPrompt);
        ctx.wmaGate = &window_.wmaGate();
        ctx.view = &view;
        view.setPlayback(&window_.playback());
        summary = ConvertSelectedRows(store, *choice, ctx, window_.loader());
        view.finish();
        options = saved;
    }
    // Only an ID3v2 target with unsynchronisation gets the summary; it sets the number of selected
    // rows against the unsynchronised and not-needed counters.
    if (choice->unsync && choice->format != 0)
        window_.prompt().ShowMessage(kApplicationTitle,
                                     UnsyncSummaryText(int(rows.size()), summary.counters.unsynchronised,
                                                       summary.counters.notNeeded),
                                     PromptIcon::Information);
    window_.editing().ShowSelectedRowInEditors();
    window_.editing().RecountAndShowButtons();
    window_.listView()->viewport()->update();
}

} // namespace quillory
