/*
 * Fills three linked-by-the-form pickers, for drives, folders and files, whose public side speaks
 * Windows paths while the disk is read through native ones. Both path setters pass their argument
 * through NormalFolder, store the result, rebuild the rows and then signal, so a handler finds the
 * list already up to date. The controls do not call each other: a form passes a change on from one
 * to the next. Rebuilding rows moves Qt's current row by itself, so each rebuild mutes the signals
 * that would look like a user's choice.
 */
#include "platform/ui/dialogs/FileControls.h"

#include "platform/basic/Error.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {
namespace {

// Marked noreturn, so callers can go on using the index right after their range check.
[[noreturn]] void BadIndex() {
    basic::Raise(381, QStringLiteral("Index de tableau de propriétés incorrect"));
}

// "C:\DATA\" and "c:\data" both become the path as found on disk, without a trailing "\" except
// at a drive's root.
QString NormalFolder(const QString& windowsPath) {
    QString p = windowsPath.trimmed();
    // A bare "c:" becomes "c:\" so that it means the drive's root.
    if (p.size() == 2 && p.at(1) == QLatin1Char(':'))
        p += QLatin1Char('\\');
    if (!fs::FolderExists(p))
        basic::Raise(basic::err::PathNotFound, QStringLiteral("Chemin d'accès introuvable"));
    QString actual = fs::ActualCase(p);
    // The limit of 3 protects a root: "C:\DATA\" loses its last backslash, "C:\" keeps it. The
    // loop that builds the ancestors relies on this form.
    while (actual.size() > 3 && actual.endsWith(QLatin1Char('\\')))
        actual.chop(1);
    if (actual.size() == 2)
        actual += QLatin1Char('\\');
    // Comparisons with the stored path are case-sensitive, so the drive letter needs one fixed
    // case.
    actual[0] = actual.at(0).toUpper();
    return actual;
}

// A root already ends in a backslash: "C:\" and "DATA" give "C:\DATA", and "C:\DATA" and "SUB"
// give "C:\DATA\SUB".
QString Join(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
}

QStringList Subfolders(const QString& windowsFolder) {
    QDir dir(fs::ToNative(windowsFolder));
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

} // namespace

// --- DriveListBox

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    Refresh();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            emit Change();
    });
}

void DriveListBox::Refresh() {
    const QString shown = currentText();
    // Clearing and adding items changes the current index, which would raise Change through the
    // constructor's connection.
    const QSignalBlocker quiet(this);
    clear();
    for (const fs::Drive& d : fs::DriveTable::Current().Drives()) {
        QString text = QString(d.letter.toLower()) + QLatin1Char(':');
        if (!d.label.isEmpty())
            text += QStringLiteral(" [") + d.label + QLatin1Char(']');
        // The text shows the letter in lower case and may carry a label, so lookups use the letter
        // kept as item data.
        addItem(text, QString(d.letter));
    }
    // Searches by letter, so a drive whose label has changed is still found. Otherwise the first
    // drive is shown, or none when the table is empty.
    const int keep = shown.isEmpty() ? -1 : IndexOfLetter(shown.at(0));
    setCurrentIndex(keep >= 0 ? keep : (count() ? 0 : -1));
}

// Upper-cases the argument but not the item data, so the drive table must hold upper-case letters.
int DriveListBox::IndexOfLetter(QChar letter) const {
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toString().at(0) == letter.toUpper())
            return i;
    return -1;
}

void DriveListBox::SetDrive(const QString& drive) {
    if (drive.isEmpty())
        basic::Raise(basic::err::DeviceUnavailable);
    const int index = IndexOfLetter(drive.at(0));
    if (index < 0)
        basic::Raise(basic::err::DeviceUnavailable);
    const QChar letter = drive.at(0).toUpper();
    const std::optional<QString> root = fs::DriveTable::Current().NativeRoot(letter);
    // All checks come before the index moves, which is what keeps the shown drive after an error.
    if (!root || !QFileInfo(*root).isDir() || !QFileInfo(*root).isReadable())
        basic::Raise(basic::err::DeviceUnavailable);
    // Qt sends no signal when the index stays the same, so choosing the current drive again raises
    // Change by hand.
    if (index == currentIndex())
        emit Change();
    else
        setCurrentIndex(index);
}

QString DriveListBox::List(int index) const {
    if (index < 0 || index >= count())
        BadIndex();
    return itemText(index);
}

// --- DirListBox

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    try {
        SetPath(fs::CurDir());
    } catch (const basic::Error&) {
        // A current folder that is gone leaves the list empty until the form sets one.
    }
    connect(this, &QListWidget::itemClicked, this, [this] { emit Click(); });
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { SetPath(item->data(Qt::UserRole).toString()); });
}

void DirListBox::SetPath(const QString& windowsPath) {
    // Everything that can raise for a bad path runs before the first member is assigned, so the
    // old list survives a failure.
    const QString folder = NormalFolder(windowsPath);
    const QStringList subfolders = Subfolders(folder);
    const bool changed = folder.compare(path_, Qt::CaseInsensitive) != 0 || folder != path_;
    path_ = folder;
    subfolders_ = subfolders;
    ancestors_.clear();
    QString walk = folder;
    ancestors_.prepend(walk);
    // Cuts one folder at a time: "C:\DATA\SUB" gives "C:\DATA", then the cut at position 2 gives
    // "C:\" with its backslash, and length 3 ends the loop.
    while (walk.size() > 3) {
        const qsizetype cut = walk.lastIndexOf(QLatin1Char('\\'));
        walk = cut <= 2 ? walk.left(3) : walk.left(cut);
        ancestors_.prepend(walk);
    }
    Fill();
    if (changed)
        emit Change();
}

void DirListBox::Refresh() {
    if (path_.isEmpty())
        return;
    subfolders_ = Subfolders(path_);
    Fill();
}

void DirListBox::Fill() {
    const QSignalBlocker quiet(this);
    clear();
    int depth = 0;
    for (const QString& a : ancestors_) {
        // The root is shown whole, since the text after its last backslash is empty.
        const QString name = depth == 0 ? a : a.mid(a.lastIndexOf(QLatin1Char('\\')) + 1);
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        // The row's text is an indented bare name, so opening a folder reads the full path from
        // here.
        item->setData(Qt::UserRole, a);
        ++depth;
    }
    for (const QString& s : subfolders_) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + s, this);
        item->setData(Qt::UserRole, Join(path_, s));
    }
    // Selects the row of Path, which makes ListIndex -1 after every fill.
    setCurrentRow(static_cast<int>(ancestors_.size()) - 1);
}

QString DirListBox::List(int index) const {
    if (index >= 0) {
        if (index >= ListCount())
            BadIndex();
        return Join(path_, subfolders_.at(index));
    }
    // With ancestors "C:\", "C:\DATA" and "C:\DATA\SUB", List(-2) gives up = 1 and so element 1,
    // "C:\DATA".
    const int up = -index - 1; // 0 = Path, 1 = parent...
    if (up >= ancestors_.size())
        BadIndex();
    return ancestors_.at(ancestors_.size() - 1 - up);
}

int DirListBox::ListIndex() const {
    const int ancestors = static_cast<int>(ancestors_.size());
    // With three ancestors, row 2 (Path) gives -1 and row 3, the first subfolder, gives 0.
    return currentRow() - ancestors;
}

void DirListBox::SetListIndex(int index) {
    const int ancestors = static_cast<int>(ancestors_.size());
    const int row = index + ancestors;
    if (row < 0 || row >= count())
        BadIndex();
    setCurrentRow(row);
    // Click is otherwise tied to itemClicked, which a row set by code does not send. The folder is
    // selected, not opened.
    emit Click();
}

void DirListBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        SetPath(currentItem()->data(Qt::UserRole).toString());
        // The key stops here and does not reach the base class or the parent widget.
        return;
    }
    QListWidget::keyPressEvent(event);
}

// --- FileListBox

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    try {
        SetPath(fs::CurDir());
    } catch (const basic::Error&) {
        // As for the folder list: empty until the form sets a folder.
    }
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row test keeps a cleared selection (-1) from counting as a click.
        if (quiet_ == 0 && row >= 0)
            emit Click();
    });
}

void FileListBox::SetPath(const QString& windowsPath) {
    const QString folder = NormalFolder(windowsPath);
    const bool changed = folder != path_;
    path_ = folder;
    // Runs even for an unchanged path, so setting the same folder again rereads the disk and drops
    // the selection.
    Refresh();
    if (changed)
        emit PathChange();
}

void FileListBox::SetPattern(const QString& pattern) {
    const QString p = pattern.isEmpty() ? QStringLiteral("*.*") : pattern;
    const bool changed = p != pattern_;
    pattern_ = p;
    Refresh();
    if (changed)
        emit PatternChange();
}

void FileListBox::Refresh() {
    ++quiet_;
    clear();
    if (!path_.isEmpty()) {
        QStringList filters;
        // Qt's "*.*" demands a dot in the name, so it is turned into "*" to list files without an
        // extension too.
        for (const QString& p : pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            filters << (p.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : p.trimmed());
        QDir dir(fs::ToNative(path_));
        dir.setNameFilters(filters);
        dir.setFilter(QDir::Files);
        dir.setSorting(QDir::Name | QDir::IgnoreCase);
        addItems(dir.entryList());
    }
    --quiet_;
}

QString FileListBox::FileName() const {
    QListWidgetItem* item = currentItem();
    return item ? item->text() : QString();
}

void FileListBox::SetFileName(const QString& name) {
    QString folder;
    QString file = name;
    if (const qsizetype cut = name.lastIndexOf(QLatin1Char('\\')); cut >= 0) {
        // Keeps the backslash, so "C:\A.DEV" gives the folder "C:\" and the file "A.DEV".
        folder = name.left(cut + 1);
        file = name.mid(cut + 1);
    }
    if (!folder.isEmpty())
        SetPath(folder);
    // A wildcard makes the name a pattern: "C:\DATA\*.dev" sets the path first, then the pattern,
    // and selects nothing.
    if (file.contains(QLatin1Char('*')) || file.contains(QLatin1Char('?'))) {
        SetPattern(file);
        return;
    }
    // A name that is not listed raises no error and selects nothing new.
    for (int i = 0; i < count(); ++i)
        if (item(i)->text().compare(file, Qt::CaseInsensitive) == 0) {
            SetListIndex(i);
            return;
        }
}

QString FileListBox::List(int index) const {
    if (index < 0 || index >= count())
        BadIndex();
    return item(index)->text();
}

void FileListBox::SetListIndex(int index) {
    // -1 is accepted and clears the current row without a Click.
    if (index < -1 || index >= count())
        BadIndex();
    // Setting the same row again sends no Qt signal, so Click is raised directly.
    if (index == currentRow() && index >= 0)
        emit Click();
    else
        setCurrentRow(index);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    // A double click on the blank area below the files hits no item and is ignored.
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        emit DblClick();
}

void FileListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    emit GotFocus();
}

void FileListBox::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    emit LostFocus();
}

} // namespace ui
