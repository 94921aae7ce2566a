/*
 * Lets the user choose which article bases and which fields a whole quotation is updated from, and
 * leaves the answer in a temporary file. The constructor deletes any former answer and starts a
 * chain of timers: the first fills the list of available bases, the next runs the dialog by itself
 * when DialogText4 asks for it. Rows then move between the two lists, carrying their hidden
 * columns and their icon, which tells the kind of base. The update button writes the ticks and the
 * chosen bases and closes the dialog only once the file is complete.
 */
#include "quotewin/update/Transfer.h"

#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/windows/WindowKinds.h"
#include "platform/winsys/Folders.h"
#include "quotewin/Log.h"
#include "quotewin/update/UpdateBoxes.h"
#include "quotewin/update/UpdateChoices.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The number is padded to two digits, so path 3 gives the prefix "03 - " and path 10 gives "10 -
// ". This text is shown in the list, tells families apart and, for the chosen bases, goes into the
// file.
QString Numbered(int path, const QString& name) {
    return QStringLiteral("%1 - ").arg(path, 2, 10, QLatin1Char('0')) + basic::ProperCase(name);
}

QPixmap StandardPixmap(QStyle::StandardPixmap which) {
    return QApplication::style()->standardIcon(which).pixmap(16, 16);
}

} // namespace

// Undated bases get a row each, in path order, with icon 1. Dated ones are gathered per family, so
// that only the newest issue gets a row, and these rows follow all the undated ones. Entry 0 of
// dataPaths is not used.
std::vector<Transfer::Row> Transfer::ListBases(const std::array<QString, 11>& dataPaths) {
    struct Family {
        QString text;
        int issue = 0;
        QString dated;
        QString newest;
        int path = 9;
    };
    std::vector<Row> rows;
    std::vector<Family> families;
    for (int n = 1; n <= 10; ++n) {
        // The names of a path are collected before they are looked at, because fs::Dir() without
        // an argument continues the listing begun by the call before it. When a path fails, the
        // names read so far are kept and the next path is tried.
        QStringList names;
        try {
            for (QString f = fs::Dir(dataPaths[size_t(n)] + QStringLiteral("*.ZXB")); !f.isEmpty(); f = fs::Dir())
                names << f;
        } catch (const basic::Error& e) {
            qCInfo(lcQuotewin) << "update dialog: data path" << n << "not listed:" << e.what();
        }
        for (const QString& name : names) {
            // The last ten characters of a dated name are cut off below to get its family, so a
            // name must be longer than that to leave anything.
            const auto dated = name.size() > 10 ? ForMainOnly::ParseDatedBaseName(name) : std::nullopt;
            if (dated) {
                // Dated bases count only in paths 9 and 10; in paths 1 to 8 they are left out of
                // the list altogether.
                if (n <= 8)
                    continue;
                const QString family = Numbered(n, name.left(name.size() - 10).trimmed() + QStringLiteral(".zxb"));
                const QString newest = Temporary::GetMonthName(dated->month) + QLatin1Char(' ') +
                                       QString::number(dated->year);
                // The family text starts with the path number, so the same family in paths 9 and
                // 10 makes two rows, each with its own newest issue.
                auto known = std::find_if(families.begin(), families.end(),
                                          [&](const Family& f) { return f.text == family; });
                // Only a greater issue value replaces the one kept. With values 5, 7 and 7 in that
                // order, the second file takes the place of the first and the third is ignored.
                if (known == families.end())
                    families.push_back({family, dated->IssueValue(), Numbered(n, name), newest, n});
                else if (known->issue < dated->IssueValue())
                    *known = {family, dated->IssueValue(), Numbered(n, name), newest, n};
                continue;
            }
            const QString text = Numbered(n, name);
            rows.push_back({text, T("NC (base locale)"), QString(), text, QStringLiteral("0"), 1});
        }
    }
    // The row shows the family without its date, but its full file name is that of the newest
    // issue, which is what the file of choices receives. Icon 2 marks path 9 and icon 3 path 10.
    for (const Family& f : families)
        rows.push_back({f.text, f.newest, QString(), f.dated, QString::number(f.issue), f.path == 9 ? 2 : 3});
    return rows;
}

QString Transfer::ChoicesPath() {
    return winsys::TempFolder() + Localize::KeepLiteral(QStringLiteral("Update.TMP"));
}

// The window is built with both lists disabled and empty; the bases are listed later, from Timer2,
// once the event loop runs.
Transfer::Transfer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Transfer"));
    setWindowTitle(T("Actualiser le devis"));
    // The order matters: rows refer to these pictures as icons 1, 2 and 3, and Command1_Click
    // selects rows by the same numbers.
    icons_.Add(StandardPixmap(QStyle::SP_FileIcon));
    icons_.Add(StandardPixmap(QStyle::SP_DriveNetIcon));
    icons_.Add(StandardPixmap(QStyle::SP_DriveCDIcon));
    ListView1 = new ui::ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView2 = new ui::ListView(this);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    const char* const buttons[8] = {"A&jouter >>", "<< &Retirer", "Aj&outer toutes les bases locales >>",
                                    "<< Re&tirer tout", "&Actualiser", "&A&nnuler",
                                    "Ajo&uter toutes les bases Internet >>", "Ajouter toutes les &bases Intranet >>"};
    for (int i = 0; i < 8; ++i) {
        Command1[size_t(i)] = new QPushButton(T(buttons[i]), this);
        Command1[size_t(i)]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // Without this, pressing Enter in the dialog could set off one of these buttons.
        Command1[size_t(i)]->setAutoDefault(false);
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    auto* recognition = new QGroupBox(T("Reconnaître les articles lorsque  :"), this);
    auto* copies = new QGroupBox(T("Mettre également à jour :"), this);
    auto* fields = new QGroupBox(T("Mettre à jour les champs :"), this);
    auto* recognitionLayout = new QVBoxLayout(recognition);
    auto* copiesLayout = new QVBoxLayout(copies);
    // Recognise[i] and CopyBack[i] concern the same field, and the click handlers rely on their
    // sharing an index.
    for (int i = 0; i < 5; ++i) {
        Recognise[size_t(i)] = UpdateBoxes::ChoiceBox(i, *recognition);
        recognitionLayout->addWidget(Recognise[size_t(i)]);
        CopyBack[size_t(i)] = UpdateBoxes::ChoiceBox(i + 5, *copies);
        copiesLayout->addWidget(CopyBack[size_t(i)]);
        connect(Recognise[size_t(i)], &QCheckBox::clicked, this, [this, i] { Recognise_Click(i); });
        connect(CopyBack[size_t(i)], &QCheckBox::clicked, this, [this, i] { CopyBack_Click(i); });
    }
    const char* const recogniseNames[5] = {"SSDesigID", "SSReferID", "SSFamiID", "SSFournID", "SSChampID"};
    const char* const copyNames[5] = {"SSDesigUPG", "SSReferUPG", "SSFamiUPG", "SSFournUPG", "SSChampUPG"};
    for (int i = 0; i < 5; ++i) {
        Recognise[size_t(i)]->setObjectName(QString::fromLatin1(recogniseNames[i]));
        CopyBack[size_t(i)]->setObjectName(QString::fromLatin1(copyNames[i]));
    }
    SSCheck1 = UpdateBoxes::FieldBoxes(*fields);
    for (int i = 0; i < 7; ++i)
        connect(SSCheck1[size_t(i)], &QCheckBox::clicked, this, [this, i] { SSCheck1_Click(i); });
    QLabel* notes = UpdateBoxes::Notes(*this, T("Seule la base la plus récente dans le chemin est affichée."));

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(T("Bases disponibles (locales et WEB)"), this));
    left->addWidget(ListView1, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (int i : {0, 1, 2, 6, 7, 3})
        middle->addWidget(Command1[size_t(i)]);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(T("Mettre à jour les articles issus des bases suivantes :"), this));
    right->addWidget(ListView2, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addLayout(right, 1);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(recognition);
    boxes->addWidget(copies);
    boxes->addWidget(fields);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(notes, 1);
    bottom->addWidget(Command1[4]);
    bottom->addWidget(Command1[5]);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(boxes);
    layout->addLayout(bottom);
    resize(1000, 640);

    // Both lists get the same columns in the same order, since MoveRows copies a row column by
    // column from one to the other.
    for (ui::ListView* list : {ListView1, ListView2}) {
        list->SetImageList(&icons_);
        list->SetMultiSelect(true);
        list->SetHideSelection(true);
        list->SetLabelEditAutomatic(false);
        list->setEnabled(false);
        // The visible columns come to 6000 / 1.5 - 250 = 3750 and 6000 / 3 - 80 = 1920. The three
        // of width 0 only carry data along with the row.
        const int width = 6000;
        list->AddColumn(QStringLiteral("        ") + T("N° chemin + nom de base"), int(width / 1.5 - 250));
        list->AddColumn(T("Plus récent"), width / 3 - 80, Qt::AlignCenter);
        list->AddColumn(Localize::KeepLiteral(QStringLiteral("Path")), 0);
        list->AddColumn(Localize::KeepLiteral(QStringLiteral("FullFileName")), 0);
        list->AddColumn(Localize::KeepLiteral(QStringLiteral("NumericDate")), 0);
        connect(list, &ui::ListView::GotFocus, this, [this, list] { ListFocus(*list, true); });
        connect(list, &ui::ListView::LostFocus, this, [this, list] { ListFocus(*list, false); });
    }
    const auto oneShot = [this](QTimer*& timer, auto slot) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(250);
        connect(timer, &QTimer::timeout, this, slot);
    };
    // Timer1 starts only after the list is filled, because the unattended run moves the rows it
    // finds there.
    oneShot(Timer2, [this] {
        FillDatabaseList();
        Timer1->start();
    });
    oneShot(Timer1, [this] { Timer1_Timer(); });
    // Clicking a button takes the focus from the list. Disabling the button at that very moment
    // would lose the click, so it happens 250 ms later.
    oneShot(Timer3, [this] { Command1[0]->setEnabled(false); });
    oneShot(Timer4, [this] { Command1[1]->setEnabled(false); });

    // With the former file gone, a cancelled dialog leaves no choices for ReadUpdateRequest to
    // find.
    try {
        if (fs::FileExists(ChoicesPath()))
            fs::Kill(ChoicesPath());
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "update dialog: the former choices were not deleted:" << e.what();
    }
    Command1[0]->setEnabled(false);
    Command1[1]->setEnabled(false);
    ui::CenterOnScreen(*this);
    Timer2->start();
}

// The cells fill columns 1 to 5 in the order in which MoveRows reads them back; WriteChoices takes
// the full file name from column 4.
void Transfer::AddRow(ui::ListView& list, const Row& row) {
    const int at = list.AddItem({row.text, row.newest, row.path, row.fullFileName, row.numericDate}, QString(), row.icon);
    (void)at;
}

void Transfer::FillDatabaseList() {
    ListView1->Clear();
    for (const Row& row : ListBases(DataPaths))
        AddRow(*ListView1, row);
    if (ListView1->Count() > 0) {
        ListView1->SetSelectedItem(1);
        ListView1->EnsureVisible(1);
    }
    // The lists must be enabled before the focus is set, as a disabled widget cannot take it.
    ListView1->setEnabled(true);
    ListView2->setEnabled(true);
    ListView1->setFocus();
}

// The unattended run presses the buttons a user would: it adds the bases with icon 1, leaves those
// of paths 9 and 10 with a dated name aside, and confirms with the ticks as they stand.
void Transfer::Timer1_Timer() {
    if (DialogText4 != QLatin1String("MODIFAUTO"))
        return;
    Command1_Click(2);
    ui::DoEvents();
    Command1_Click(4);
    ui::DoEvents();
    // Nobody is there to answer the empty-choice warning: an unattended run without a base ends
    // the dialog without a file.
    if (isVisible() && result() != QDialog::Accepted)
        reject();
}

// The available list goes with button 0 and Timer3, the chosen list with button 1 and Timer4.
// Stopping the timer when the focus comes back keeps a pending timeout from disabling the button
// of the list in use.
void Transfer::ListFocus(ui::ListView& list, bool in) {
    const bool available = &list == ListView1;
    if (in) {
        (available ? Timer3 : Timer4)->stop();
        Command1[available ? 0 : 1]->setEnabled(true);
    } else {
        (available ? Timer3 : Timer4)->start();
    }
}

// Rows are numbered from 1 and are added at the end of the target list. The icon goes with them,
// so a base taken back can still be found by the buttons that add a whole kind.
void Transfer::MoveRows(ui::ListView& from, ui::ListView& to, const QList<int>& rows) {
    for (int index : rows) {
        Row row{from.Text(index, 1), from.Text(index, 2), from.Text(index, 3), from.Text(index, 4),
                from.Text(index, 5), from.SmallIcon(index)};
        AddRow(to, row);
    }
    // Removal goes from the highest row down so that the remaining numbers stay valid. For rows 2
    // and 5, removing 2 first would turn row 5 into row 4.
    QList<int> descending = rows;
    std::sort(descending.begin(), descending.end(), std::greater<int>());
    for (int index : descending)
        from.RemoveItem(index);
    Command1[4]->setFocus();
}

// The index is the button's place in Command1, not its place on screen. Timer1_Timer calls this
// too, with 2 and then 4.
void Transfer::Command1_Click(int index) {
    // The matching rows are collected first and moved together, because moving them during the
    // loop would shift the rows still to be looked at.
    const auto withIcon = [this](int icon) {
        QList<int> rows;
        for (int i = 1; i <= ListView1->Count(); ++i)
            if (ListView1->SmallIcon(i) == icon)
                rows << i;
        MoveRows(*ListView1, *ListView2, rows);
    };
    switch (index) {
    case 0:
        MoveRows(*ListView1, *ListView2, ListView1->SelectedIndexes());
        break;
    case 1:
        MoveRows(*ListView2, *ListView1, ListView2->SelectedIndexes());
        break;
    case 2:
        withIcon(1);
        break;
    case 6:
        withIcon(2);
        break;
    case 7:
        withIcon(3);
        break;
    case 3: {
        QList<int> all;
        for (int i = 1; i <= ListView2->Count(); ++i)
            all << i;
        MoveRows(*ListView2, *ListView1, all);
        ListView2->Clear();
        break;
    }
    case 4:
        // An empty choice keeps the dialog open and writes nothing.
        if (ListView2->Count() == 0) {
            ui::MsgBox(T("Vous n'avez sélectionné aucune base !"), ui::vbExclamation, QString());
            return;
        }
        WriteChoices();
        break;
    case 5:
        reject();
        break;
    default:
        break;
    }
}

// The file holds 17 answers, five to recognise, five to copy back and seven for the fields,
// followed by the full file name of each chosen base. With two bases that makes 19 entries. The
// reader depends on this order.
void Transfer::WriteChoices() {
    try {
        // The file object lives inside the try block, so it is destroyed before the handler tries
        // to delete what was written.
        fs::File file;
        file.Open(ChoicesPath(), fs::OpenMode::Output);
        for (int i = 0; i < 5; ++i)
            file.Print(UpdateChoices::YN(Recognise[size_t(i)]->isChecked()));
        for (int i = 0; i < 5; ++i)
            file.Print(UpdateChoices::YN(CopyBack[size_t(i)]->isChecked()));
        for (int i = 0; i < 7; ++i)
            file.Print(UpdateChoices::YN(SSCheck1[size_t(i)]->isChecked()));
        for (int i = 1; i <= ListView2->Count(); ++i)
            if (!ListView2->Text(i, 1).trimmed().isEmpty())
                file.Print(ListView2->Text(i, 4));
        file.Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "update dialog: the choices were not written:" << e.what();
        // Half a file would be taken for the user's choices.
        try {
            if (fs::FileExists(ChoicesPath()))
                fs::Kill(ChoicesPath());
        } catch (const basic::Error&) {
        }
        ui::MsgBox(T("Les choix de la mise à jour n'ont pas pu être enregistrés dans ") + ChoicesPath() +
                       QStringLiteral(" : ") + e.Description(),
                   ui::vbCritical, QString());
        // The dialog stays open with its lists and ticks unchanged, so the user can try again or
        // cancel.
        return;
    }
    // Reached only after the file was closed without an error, so an accepted dialog has a
    // complete file behind it.
    accept();
}

// Unticking a box while another one is ticked only frees its copy box. In the other cases, a new
// tick or a refused untick, the field recognises articles, so its copy box is cleared and
// disabled.
void Transfer::Recognise_Click(int index) {
    QCheckBox* box = Recognise[size_t(index)];
    if (!box->isChecked()) {
        const bool another = UpdateBoxes::AnyTicked(Recognise.cbegin(), Recognise.cend());
        if (!another) {
            QApplication::beep();
            ui::MsgBox(T("Il est nécessaire de disposer d'au moins un champ identifiant !"), ui::vbCritical, QString());
            box->setChecked(true);
        } else {
            CopyBack[size_t(index)]->setEnabled(true);
            return;
        }
    }
    CopyBack[size_t(index)]->setChecked(false);
    CopyBack[size_t(index)]->setEnabled(false);
}

// Only a click of the user comes here; setChecked emits no clicked signal, so the unticking done
// by the warning does not call it again.
void Transfer::CopyBack_Click(int index) {
    if (CopyBack[size_t(index)]->isChecked())
        MsgUPGWarning();
}

// A yes is remembered for as long as this dialog lives. Any other answer, with No as the default
// button, unticks all five copy boxes and lets the question come again at the next tick.
void Transfer::MsgUPGWarning() {
    if (warningAccepted_)
        return;
    QApplication::beep();
    const int answer = ui::MsgBox(
        T("Le fait de reporter des champs d'index en se basant uniquement sur la comparaison d'autres champs risque de "
          "modifier considérablement votre devis en cas d'erreur de paramétrage !") +
            QStringLiteral("\r") +
            T("Il est vivement conseillé de faire une copie de sauvegarde avant d'effectuer une telle opération.") +
            QStringLiteral("\r\r") + T("Souhaitez-vous néanmoins continuer ?"),
        ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T("ATTENTION"));
    if (answer == ui::vbYes) {
        warningAccepted_ = true;
        return;
    }
    for (QCheckBox* box : CopyBack)
        box->setChecked(false);
}

// The click has already changed the box when this runs. If that left no field ticked, the box just
// clicked was the last one and gets its tick back.
void Transfer::SSCheck1_Click(int index) {
    if (UpdateBoxes::AnyTicked(SSCheck1.cbegin(), SSCheck1.cend()))
        return;
    ui::MsgBox(T("Il est nécessaire de disposer d'au moins un champ de mise à jour !"), ui::vbCritical, QString());
    SSCheck1[size_t(index)]->setChecked(true);
}
