#pragma once
#include <QDialog>
#include <QStringList>

class ListArtMatrix;
class QLabel;
class QListWidget;
class QPushButton;

// The automatic-modification dialog in the one mode the calculation sheet window needs: carrying
// its sheet (the file ArtSheet.TMP with the sheet's row and column counts) into other articles of
// its article window, or destroying theirs. The articles are those chosen in the window's
// selection, or every article it lists when none is chosen. The requests of the full dialog are
// not offered here.
class ModifAuto : public QDialog {
    Q_OBJECT
public:
    // Reads DialogNumber3: 0 carries the sheet, -1 destroys. The carried sheet takes the row and
    // column counts of the calculation sheet window's sheet.
    explicit ModifAuto(ListArtMatrix& window, QWidget* parent = nullptr);

    // The dialog for the request hook of the article windows: shown in the sheet mode
    // (DialogNumber9 and DialogNumber2 -1); the other modes come with the full dialog.
    static void Show(ListArtMatrix& window);

    QLabel* Label1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    // The articles aimed at, by bookmark; empty when every article listed is.
    const QStringList& Targets() const { return targets_; }
    bool Destroying() const { return destroy_; }
    void Command1_Click();

private:
    bool Apply();
    ListArtMatrix& window_;
    bool destroy_ = false;
    QStringList targets_;
};
