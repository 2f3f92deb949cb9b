#pragma once
// The small batch edits of the main window: trimming blanks, numbering tracks, one
// value for the selection, adding artists to the artist list and copying titles. The
// core computes; this part asks, applies through the window's row edit and reports.
#include <QObject>

namespace quillory {

class CommandRouter;
class TDU3ZiruVozivDlg;

class SmallEditsUi : public QObject {
    Q_OBJECT
public:
    explicit SmallEditsUi(TDU3ZiruVozivDlg& window);
    void RegisterCommands(CommandRouter& router);

    void TrimSpacesClick();
    void TrackNumbersClick();
    void MakeEqualClick();
    void AddToArtistListClick();
    void TitleCopyClick();

private:
    // The row under the last click in the list, or -1.
    int clickedRow() const;
    // After rows were edited: the write buttons, the boxes and the list.
    void showEdits();

    TDU3ZiruVozivDlg& window_;
};

} // namespace quillory
