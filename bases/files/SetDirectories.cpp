/*
 * Edits the global DataPaths, entries 1 to 10, and CurrentPathNumber through two views that share
 * one window: the list of folders, and a drive and folder browser. `browse_` tells which view is
 * up and decides what buttons 0 and 2 do. To redefine a folder, button 1 opens the browser for the
 * selected row, then button 0 stores the shown folder, saves the settings, rewrites the row and
 * returns to the list. The list is filled at the first showing, so it has no rows before that.
 */
#include "bases/files/SetDirectories.h"

#include "bases/Log.h"
#include "bases/files/FolderBrowse.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_Settings.h"
#include "platform/basic/Error.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/dialogs/FileControls.h"
#include "platform/ui/metrics/Twips.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Keeps a number usable as an index of DataPaths: 10 stays 10, while 0 and 11 both become 1.
int Clamped(int number) {
    return number < 1 || number > 10 ? 1 : number;
}

} // namespace

QString SetDirectories::UndefinedFolder() {
    return QStringLiteral("C:\\Chemin non défini\\");
}

// The folder is appended after the number has been put in, so a "%1" inside a folder name is not
// taken for a placeholder.
QString SetDirectories::DisplayForm(int number, const QString& folder) {
    return QStringLiteral("%1 - ").arg(number, 2, 10, QLatin1Char('0')) + folder;
}

SetDirectories::SetDirectories(QWidget* parent)
    : QDialog(parent), ListView1(new ui::ListView(this)), Drive(new ui::DriveListBox(this)),
      Dir(new ui::DirListBox(this)), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("SetDirectories"));
    setWindowTitle(T("Chemins des bases de données"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    Drive->setObjectName(QStringLiteral("Drive"));
    Dir->setObjectName(QStringLiteral("Dir"));
    ListView1->setFixedSize(480, 200);
    Dir->setFixedSize(480, 170);
    const char* const captions[] = {"&Valider", "&Redéfinir le chemin", "&Annuler", "&Détruire le chemin"};
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        Button[i] = new QPushButton(T(captions[i]), this);
        Button[i]->setObjectName(QStringLiteral("Button_%1").arg(i));
        // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus
        // would take Enter away from button 0.
        Button[i]->setAutoDefault(false);
        buttons->addWidget(Button[i]);
        connect(Button[i], &QPushButton::clicked, this, [this, i] { Button_Click(i); });
    }
    Button[0]->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView1);
    layout->addWidget(Drive);
    layout->addWidget(Dir);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Timer1->setInterval(250);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &SetDirectories::Timer1_Timer);
    connect(ListView1, &ui::ListView::DblClick, this, &SetDirectories::ListView1_DblClick);
    // Enter on the list acts as a double click; 13 is the carriage return code, accepted beside
    // Qt's own key value.
    connect(ListView1, &ui::ListView::KeyDown, this, [this](int& keyCode, int) {
        if (keyCode == Qt::Key_Return || keyCode == 13) {
            keyCode = 0;
            ListView1_DblClick();
        }
    });
    connect(Drive, &ui::DriveListBox::Change, this, &SetDirectories::Drive_Change);
}

void SetDirectories::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once; the flag keeps a second showing from loading the list
    // again.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
}

void SetDirectories::keyPressEvent(QKeyEvent* event) {
    // The cancel button leaves browse mode before it closes anything.
    if (event->key() == Qt::Key_Escape) {
        Button_Click(2);
        return;
    }
    QDialog::keyPressEvent(event);
}

void SetDirectories::Form_Load() {
    ListView1->SetLabelEditAutomatic(false);
    ListView1->SetMultiSelect(false);
    ListView1->SetHideSelection(false);
    ListView1->ClearColumns();
    const int width = ui::ToTwips(ListView1->width());
    // The two widths add up to about 70 twips less than the list: for 7200 twips they are 5450 and
    // 1680, 7130 together.
    ListView1->AddColumn(QString(29, QLatin1Char(' ')) + T("N° de chemin et chemin physique"),
                         int(width / 1.5 + 650));
    ListView1->AddColumn(T("Pour les bases"), width / 3 - 720, Qt::AlignCenter);
    for (int n = 1; n <= 10; ++n) {
        const QString use = n <= 8   ? T("Locales seules")
                            : n == 9 ? T("Internet & locales")
                                     : T("Intranet & locales");
        // The folder number is also the row's key, by which SelectedNumber and RewriteRow find
        // their way between rows and DataPaths.
        ListView1->AddItem({DisplayForm(n, DataPaths[n]), use}, QString::number(n),
                           n <= 8   ? 1
                           : n == 9 ? 2
                                    : 3);
    }
    Drive->hide();
    Dir->hide();
    ListView1->show();
    // A number out of range is corrected and saved at once, before it is used to select a row.
    if (CurrentPathNumber < 1 || CurrentPathNumber > 10) {
        CurrentPathNumber = 1;
        Wendrix::SaveSettings();
    }
    // The number serves directly as the row position, because the rows were added in the order 1
    // to 10.
    ListView1->SetSelectedItem(CurrentPathNumber);
    savedDrive_ = Drive->Drive();
    savedFolder_ = Dir->Path();
    Timer1->start();
}

void SetDirectories::Timer1_Timer() {
    Timer1->stop();
    ListView1->setFocus(Qt::OtherFocusReason);
}

// With nothing selected the first row stands in, and a key that is not a number converts to 0,
// which Clamped turns into 1. The result can therefore index DataPaths without a further test.
int SetDirectories::SelectedNumber() const {
    return Clamped(ListView1->Key(ListView1->SelectedItem() > 0 ? ListView1->SelectedItem() : 1).toInt());
}

void SetDirectories::RewriteRow(int number) {
    ListView1->SetText(ListView1->IndexOf(QString::number(number)), 1,
                       DisplayForm(number, DataPaths[number]));
}

// Undoes what button 1 set up: it swaps the views back, enables the two buttons again and clears
// `browse_`.
void SetDirectories::ShowList() {
    Drive->hide();
    Dir->hide();
    ListView1->show();
    ListView1->update();
    Button[1]->setEnabled(true);
    Button[3]->setEnabled(true);
    browse_ = false;
    ListView1->setFocus(Qt::OtherFocusReason);
}

void SetDirectories::ListView1_DblClick() {
    // Without this test a call in browse mode would close the dialog, and one with no row selected
    // would choose folder 1 through SelectedNumber.
    if (browse_ || ListView1->SelectedItem() <= 0)
        return;
    CurrentPathNumber = int16_t(SelectedNumber());
    accept();
}

void SetDirectories::Drive_Change() {
    FolderBrowse::FollowDrive(*Drive, *Dir, savedDrive_, savedFolder_);
}

void SetDirectories::Button_Click(int index) {
    // The position is recorded at every click, before the switch, so Drive_Change has the latest
    // one to fall back on.
    savedFolder_ = Dir->Path();
    savedDrive_ = Drive->Drive();
    const int n = SelectedNumber();
    switch (index) {
    case 0:
        if (!browse_) {
            CurrentPathNumber = int16_t(n);
            Wendrix::SaveSettings();
            accept();
            return;
        }
        // The list is only hidden while browsing, so its selected row still tells which folder is
        // being redefined.
        DataPaths[n] = FolderBrowse::ShownFolder(*Dir);
        CurrentPathNumber = int16_t(n);
        Wendrix::SaveSettings();
        RewriteRow(n);
        ShowList();
        return;
    case 1: {
        if (browse_)
            return;
        const QString folder = DataPaths[n];
        try {
            // The drive is the first two characters of the folder, "D:" for "D:\Bases\", and it is
            // set before the path; an empty folder starts from "C:".
            Drive->SetDrive(folder.isEmpty() ? QStringLiteral("C:") : folder.left(2));
            Dir->SetPath(folder);
        } catch (const basic::Error& e) {
            // A folder gone or a drive lost: the browser opens on the first drive's root.
            qCInfo(lcBases) << "redefining" << n << "from" << folder << e.what();
            try {
                Drive->SetDrive(QStringLiteral("C:"));
                Dir->SetPath(QStringLiteral("C:\\"));
            } catch (const basic::Error& again) {
                // A second failure is only logged: the browser still opens, and the user can
                // choose another drive.
                qCWarning(lcBases) << "no C: drive to browse:" << again.what();
            }
        }
        ListView1->hide();
        Drive->show();
        Dir->show();
        Button[1]->setEnabled(false);
        Button[3]->setEnabled(false);
        browse_ = true;
        // The folder the browser opens on is where a drive that cannot be read leads back to.
        savedFolder_ = Dir->Path();
        savedDrive_ = Drive->Drive();
        Dir->setFocus(Qt::OtherFocusReason);
        return;
    }
    case 2:
        if (browse_)
            ShowList();
        else
            reject();
        return;
    case 3:
        if (browse_)
            return;
        // The row keeps its number and place in the list; only its folder is replaced by the
        // placeholder, and that number becomes the current one.
        DataPaths[n] = UndefinedFolder();
        CurrentPathNumber = int16_t(n);
        Wendrix::SaveSettings();
        RewriteRow(n);
        ListView1->setFocus(Qt::OtherFocusReason);
        return;
    default:
        return;
    }
}
