/*
 * Builds the pop-up menu's decision from a snapshot of window state: a lambda records a visible
 * and enabled pair per command into the entry map, and each group of commands shares one rule.
 * Commands never passed to set stay out of the map, so at() reports them as visible and enabled.
 */
#include "app/PopupRules.h"

#include "model/ListRow.h"

namespace quillory {

EntryState PopupDecision::at(Cmd id) const
{
    auto it = entries.find(id);
    return it == entries.end() ? EntryState{} : it->second;
}

PopupDecision PopupMenu1Popup(const PopupState& s)
{
    PopupDecision d;
    const bool selection = s.selectedCount > 0;
    auto set = [&](Cmd id, bool visible, bool enabled = true) { d.entries[id] = EntryState{visible, enabled}; };

    for (Cmd id : {Cmd::Explorer, Cmd::TagFromFileName, Cmd::DeleteRows, Cmd::CopyMenu, Cmd::TitleCopy,
                   Cmd::TitleListPaste})
        set(id, selection);
    for (Cmd id : {Cmd::FileRename, Cmd::StringConvert})
        set(id, selection && !s.companionCaller);
    // The trim entry works on the v2 side only.
    set(Cmd::TrimSpaces, selection && s.v2View);

    set(Cmd::SelectAll, s.rowCount > 0);
    set(Cmd::EditCell, s.editVisible);
    // Making cells equal needs at least two selected rows, edit shown, and a column other than 0,
    // the track column and the picture column; e.g. two rows selected in the picture column leave
    // it hidden.
    const int c = s.currentColumn;
    set(Cmd::MakeEqual, s.selectedCount > 1 && c != 0 && c != ColTrack && c != ColPicture && s.editVisible);

    // The range entries stay visible and are only greyed out without a selection.
    for (Cmd id : {Cmd::RangeStart, Cmd::RangeSelect, Cmd::RangeDeselect, Cmd::RangeClear})
        set(id, true, selection);
    // Once a range start is set, the first range entry's caption shows it; otherwise it keeps the
    // command table's caption.
    d.rangeStartCaption = s.rangeStart >= 0 ? RangeStartCaption(s.rangeStart) : CommandInfoOf(Cmd::RangeStart).caption;

    // Undo acts on the current column, and only has something to do with changes pending.
    set(Cmd::UndoField, selection && s.currentColumn != -1, s.pendingShown);

    set(Cmd::Paste, s.clipboardHasAcceptedFile);

    const QString& ext = s.selectedExtension;
    set(Cmd::TagConvert, selection && s.v2View && ext != QLatin1String(".wav"), ext != QLatin1String(".wma"));
    set(Cmd::GenreConvertMenu, s.v2View, selection && s.englishGenresAvailable);

    set(Cmd::SendToAnalogClock, true, selection && s.analogClockRunning);
    set(Cmd::SendToClockPlus, true, selection && s.clockPlusRunning);
    return d;
}

} // namespace quillory
