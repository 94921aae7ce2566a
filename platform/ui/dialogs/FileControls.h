#pragma once
#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

namespace ui {

// The drive list of the folder pickers: the drives of the drive table as "c: [label]" ("c:"
// without a label). Drive() is the shown text; SetDrive takes a text whose first letter names the
// drive and raises 68 for a letter the table lacks or a drive whose folder cannot be read, the
// shown drive then staying as it was. Change is raised when the drive changes, by the user or by
// code.
class DriveListBox : public QComboBox {
    Q_OBJECT

public:
    explicit DriveListBox(QWidget* parent = nullptr);

    QString Drive() const { return currentText(); }
    void SetDrive(const QString& drive);
    // Fills the list again from the drive table, keeping the shown drive when it is still there.
    void Refresh();
    int ListCount() const { return count(); }
    QString List(int index) const;

signals:
    void Change();

private:
    int IndexOfLetter(QChar letter) const;
};

// The folder list: the folders from the root down to Path, then Path's subfolders, as Windows
// paths. List(-1) is Path, List(-2) its parent and so on up; List(0) ... List(ListCount - 1) are
// the subfolders. A double click (or Enter) on a folder opens it; Change is raised when Path
// changes. Hidden folders are not listed.
class DirListBox : public QListWidget {
    Q_OBJECT

public:
    explicit DirListBox(QWidget* parent = nullptr);

    // "C:\" or "C:\DATA\SUB", in the case found on disk.
    QString Path() const { return path_; }
    // A missing folder raises 76 and leaves the list as it was; an unmapped drive raises 68.
    void SetPath(const QString& windowsPath);
    void Refresh();
    int ListCount() const { return static_cast<int>(subfolders_.size()); }
    QString List(int index) const;
    // -1 for Path itself, -2 for its parent..., 0 and above for a subfolder.
    int ListIndex() const;
    void SetListIndex(int index);

signals:
    void Change();
    void Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    QStringList ancestors_; // root first, Path last
    QStringList subfolders_;
    QString path_;
};

// The file list: the ordinary files of Path that match Pattern ("*.DEV;*.DVZ", without regard
// to case), sorted by name. FileName is the selected file's name; setting it to a pattern sets
// Pattern, to a path sets Path and selects the file. Click on a choice, DblClick to open one.
class FileListBox : public QListWidget {
    Q_OBJECT

public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString Path() const { return path_; }
    // A missing folder raises 76.
    void SetPath(const QString& windowsPath);
    QString Pattern() const { return pattern_; }
    void SetPattern(const QString& pattern);
    QString FileName() const;
    void SetFileName(const QString& name);
    void Refresh();
    int ListCount() const { return count(); }
    QString List(int index) const;
    int ListIndex() const { return currentRow(); }
    // Selecting by code raises Click, as a choice of the user does.
    void SetListIndex(int index);

signals:
    void Click();
    void DblClick();
    void PathChange();
    void PatternChange();
    void GotFocus();
    void LostFocus();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
    int quiet_ = 0;
};

} // namespace ui
