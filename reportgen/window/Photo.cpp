/*
 * Stores the report on screen as a named snapshot, or lists the stored ones to load or delete
 * them. DialogText9 picks the mode when the window is built: "TOLOAD" loads, anything else stores.
 * The list is filled on the timer's tick rather than in the constructor, and the selected line
 * feeds the two text boxes and the Selected... getters. Command2 then goes to LoadSnapshot or
 * StoreSnapshot, both of which work through the engine's Snapshots() and report failure as a
 * non-empty string.
 */
#include "reportgen/window/Photo.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "reportgen/engine/ReportSnapshots.h"
#include "reportgen/window/ReportGen.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using Localize::TranslateText;

namespace {

// The database row id travels with the line under this role in column 0, apart from the displayed
// text.
constexpr int kRowIdRole = Qt::UserRole + 1;

QString T(const QString& text) {
    return TranslateText(text);
}

// The hourglass for one step of the dialog, the normal pointer again on every way out.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

// This text is both the preset identifier and a forbidden one: StoreSnapshot refuses it, so the
// user has to type a name.
const QString& Photo::NewName() {
    static const QString name = QStringLiteral("Nouvelle image");
    return name;
}

// The mode is fixed here for the window's life, so the caller has to set DialogText9 before
// building it.
Photo::Photo(ReportGen& window, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ListView1(new QTreeWidget(this)),
      Label2(new QLabel(T(QStringLiteral("Identifiant")), this)),
      Text2(new QLineEdit(this)),
      Label1(new QLabel(T(QStringLiteral("Commentaire")), this)),
      Text1(new QPlainTextEdit(this)),
      Command2(new QPushButton(T(QStringLiteral("&Enregistrer")), this)),
      Command1(new QPushButton(T(QStringLiteral("&Détruire")), this)),
      Command3(new QPushButton(T(QStringLiteral("&Annuler")), this)),
      Timer1(new ui::Timer(QStringLiteral("Timer1"), 150, true, this)),
      g_(window),
      loadMode_(DialogText9 == QLatin1String("TOLOAD")) {
    setObjectName(QStringLiteral("Photo"));
    setWindowTitle(T(QStringLiteral("Enregister une image de l'état présent à l'écran")));
    auto* grid = new QGridLayout(this);
    grid->addWidget(ListView1, 0, 0, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Text2, 1, 1);
    grid->addWidget(Label1, 2, 0, Qt::AlignTop);
    grid->addWidget(Text1, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    grid->addLayout(buttons, 3, 0, 1, 2);
    Command2->setDefault(true);
    Text2->setMaxLength(100);
    Text1->setFixedHeight(60);
    // QPlainTextEdit has no length limit of its own. Pasting 300 characters cuts the text to 254;
    // setPlainText raises textChanged again, but the nested call finds 254 and stops. The cursor
    // is put back at the end because setPlainText moves it to the start.
    connect(Text1, &QPlainTextEdit::textChanged, this, [this] {
        if (Text1->toPlainText().size() > 254) {
            Text1->setPlainText(Text1->toPlainText().left(254));
            Text1->moveCursor(QTextCursor::End);
        }
    });

    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels({QStringLiteral("Masked"), T(QStringLiteral("Date et heure")),
                                T(QStringLiteral("Identifiant"))});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The hidden column carries the comment, which ShowSelectedLine copies into Text1.
    ListView1->setColumnHidden(0, true);
    // 1800 and 2700 twips.
    ListView1->setColumnWidth(1, 120);
    ListView1->setColumnWidth(2, 180);
    ListView1->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    ListView1->setMinimumWidth(330);
    // The list stays disabled until Timer1_Timer is about to fill it.
    ListView1->setEnabled(false);

    Command1->setEnabled(loadMode_);
    if (loadMode_) {
        for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2), static_cast<QWidget*>(Label1),
                           static_cast<QWidget*>(Label2)})
            w->setEnabled(false);
        Command2->setText(T(QStringLiteral("&Charger")));
        setWindowTitle(T(QStringLiteral("Charger une image préalablement stockée dans le devis")));
    } else {
        Text1->setEnabled(false);
        Text2->setEnabled(false);
    }

    connect(Timer1, &ui::Timer::Tick, this, &Photo::Timer1_Timer);
    connect(Command2, &QPushButton::clicked, this, &Photo::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &Photo::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals are needed: a click on the line that is already current does not change the
    // current item, yet it should bring that line's texts back after an edit.
    connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ShowSelectedLine(); });
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this] { ShowSelectedLine(); });
    // In load mode a double click loads at once. The list is disabled first so that another double
    // click cannot start a second load.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!loadMode_)
            return;
        ListView1->setEnabled(false);
        Command2_Click();
    });
    // This signal covers the whole application, so FocusChanged has to sort out its own window.
    // Giving this as context ends the connection with the dialog.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

// Sets whether deleting is possible from where the focus goes. When storing, it is possible only
// from a list that has lines; the text boxes turn it off in either mode. Focus on Command1 itself
// changes nothing, so the button is still enabled when clicked from the list.
void Photo::FocusChanged(QWidget* now) {
    if (!now || now->window() != this)
        return;
    if (now == Text1 || now == Text2)
        Command1->setEnabled(false);
    else if (now == ListView1)
        Command1->setEnabled(ListView1->topLevelItemCount() > 0);
    else if (now == Command2 || now == Command3)
        Command1->setEnabled(loadMode_);
}

// False means the list could not be read; an empty list is still true. With at least one line, the
// first becomes current and its texts overwrite both boxes.
bool Photo::FillList() {
    ListView1->clear();
    std::vector<ReportSnapshots::Line> lines;
    if (!g_.Engine().Snapshots().List(lines))
        return false;
    for (const ReportSnapshots::Line& l : lines) {
        auto* item = new QTreeWidgetItem(ListView1, {l.comment, l.DateText(), l.name});
        // SelectedRowId reads this back for loading and deleting.
        item->setData(0, kRowIdRole, QVariant::fromValue<qlonglong>(l.rowId));
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    if (ListView1->topLevelItemCount() > 0) {
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
        ShowSelectedLine();
    }
    return true;
}

void Photo::Timer1_Timer() {
    // Stopped first, so that a further tick does not run this again while the message box is open.
    Timer1->SetEnabled(false);
    ListView1->setEnabled(true);
    Text1->setEnabled(!loadMode_);
    Text2->setEnabled(!loadMode_);
    const bool read = FillList();
    // A failed read and an empty list end the same way when loading, since there is nothing to
    // choose.
    if (loadMode_ && (!read || ListView1->topLevelItemCount() == 0)) {
        ui::MsgBox(T(QStringLiteral("Aucune image n'est enregistrée dans ce devis !")), ui::vbExclamation, QString());
        reject();
        return;
    }
    if (!loadMode_) {
        // This has to follow FillList, which has just put the first stored line's texts in the
        // boxes. Later runs keep what is there.
        if (!filledOnce_) {
            Text2->setText(NewName());
            Text1->clear();
            Text2->selectAll();
        }
        Text2->setFocus();
    } else {
        ShowSelectedLine();
        ListView1->setFocus();
        // Set after the focus move, so it holds whatever FocusChanged decided.
        Command1->setEnabled(true);
    }
    filledOnce_ = true;
}

// Also runs when storing, so picking a line offers its identifier and comment as a starting point.
// Without a current line the boxes keep their text.
void Photo::ShowSelectedLine() {
    const QTreeWidgetItem* item = ListView1->currentItem();
    if (!item)
        return;
    Text2->setText(item->text(2));
    Text2->selectAll();
    Text1->setPlainText(item->text(0));
}

// Gives 0 when no line is current.
int64_t Photo::SelectedRowId() const {
    const QTreeWidgetItem* item = ListView1->currentItem();
    return item ? item->data(0, kRowIdRole).toLongLong() : 0;
}

QString Photo::SelectedDateText() const {
    const QTreeWidgetItem* item = ListView1->currentItem();
    return item ? item->text(1) : QString();
}

QString Photo::SelectedName() const {
    const QTreeWidgetItem* item = ListView1->currentItem();
    return item ? item->text(2) : QString();
}

// Command1 comes back only in load mode; when storing, FocusChanged decides about it.
void Photo::EnableButtons(bool on) {
    Command2->setEnabled(on);
    Command3->setEnabled(on);
    Command1->setEnabled(on && loadMode_);
}

void Photo::Command2_Click() {
    if (loadMode_)
        LoadSnapshot();
    else
        StoreSnapshot();
}

void Photo::StoreSnapshot() {
    // The limit is checked against the lines in the list, before any other work. The message
    // writes the figure 20 itself, so it has to be kept in step with kMaxSnapshots.
    if (ListView1->topLevelItemCount() >= ReportSnapshots::kMaxSnapshots) {
        ui::MsgBox(T(QStringLiteral("Il y a déjà 20 image stockées dans le fichier devis.")) + QStringLiteral("\r\n\r\n") +
                       T(QStringLiteral("Faites de la place en détruisant des images SVP.")),
                   ui::vbExclamation, T(QStringLiteral("Taille maximale atteinte")));
        ListView1->setFocus();
        return;
    }
    // The generic profile also writes the window's parameters into the template stored.
    try {
        // Has to come before Store for the stored template to hold the current parameters. A
        // basic::Error here does not stop the store.
        g_.Profiles().RecordProfile(true);
    } catch (const basic::Error&) {
    }
    ui::DoEventsExceptUserInput();
    const QString name = Text2->text().trimmed();
    // Case and outer blanks do not count: "nouvelle IMAGE " is refused as well.
    if (name.toUpper() == NewName().toUpper()) {
        ui::MsgBox(T(QStringLiteral("Un identifiant ne peut avoir pour nom : ")) + NewName() + QStringLiteral(" !"),
                   ui::vbExclamation, T(QStringLiteral("Mauvais identifiant")));
        Text2->setText(NewName());
        Text2->selectAll();
        Text2->setFocus();
        return;
    }
    // An identifier made only of blanks is empty after trimming and is refused here.
    if (name.isEmpty()) {
        ui::MsgBox(T(QStringLiteral("L'identifiant n'a pas été spécifié !")), ui::vbExclamation,
                   T(QStringLiteral("Identifiant manquant")));
        Text2->setFocus();
        return;
    }
    // The whole window is locked, so neither the texts nor the selection can change during Store.
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command2),
                       static_cast<QWidget*>(Command3), static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2),
                       static_cast<QWidget*>(ListView1)})
        w->setEnabled(false);
    QString failure;
    {
        BusyPointer busy;
        // The busy pointer ends with this block, before any message box appears.
        failure = g_.Engine().Snapshots().Store(name, Text1->toPlainText());
    }
    EnableButtons(true);
    if (!failure.isEmpty()) {
        const QString nl = QStringLiteral("\r\n");
        ui::MsgBox(T(QStringLiteral("Erreur en sauvegardant l'image.")) + nl + failure + nl + nl +
                       T(QStringLiteral("L'image n'a pas été enregistrée.")) + nl + nl +
                       T(QStringLiteral("Essayez de redémarrer l'ordinateur. Si le problème persiste, essayez de "
                                        "transférer le devis dans un nouveau devis en effectuant un copier/coller de "
                                        "branches suivi d'un 'Charger paramètres'")),
                   ui::vbCritical, T(QStringLiteral("ERREUR D'ENREGISTREMENT")));
    }
    accept();
}

// Read fills both byte arrays, and Show runs only if Read reported no failure. A thrown
// basic::Error ends up in the same string, so one message covers the three cases. The dialog
// closes with accept in each, so its result does not tell whether the image was loaded.
void Photo::LoadSnapshot() {
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command2), static_cast<QWidget*>(Command3)})
        w->setEnabled(false);
    QString failure;
    {
        BusyPointer busy;
        QByteArray report;
        QByteArray templ;
        try {
            failure = g_.Engine().Snapshots().Read(SelectedRowId(), report, templ);
            if (failure.isEmpty())
                failure = g_.Engine().Snapshots().Show(report, templ);
        } catch (const basic::Error& e) {
            failure = QString::fromUtf8(e.what());
        }
        // The owner's title changes only after a successful Show. A line named "offre 2" gives
        // "[OFFRE 2 - " followed by the line's date text and "]".
        if (failure.isEmpty())
            g_.setWindowTitle(T(QStringLiteral("Impression - Générateur d'états [")) + SelectedName().trimmed().toUpper() +
                              QStringLiteral(" - ") + SelectedDateText() + QStringLiteral("]"));
    }
    if (!failure.isEmpty())
        ui::MsgBox(failure, ui::vbCritical, QString());
    accept();
}

// The buttons are disabled while the question is open. No is the default answer, and without a
// current line nothing is asked or deleted.
void Photo::Command1_Click() {
    EnableButtons(false);
    Command1->setEnabled(false);
    if (ListView1->currentItem() &&
        ui::MsgBox(T(QStringLiteral("Etes vous sûr de vouloir détruire l'image : ")) + SelectedName() +
                       QStringLiteral(" du ") + SelectedDateText() + QStringLiteral(" ?"),
                   ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2, T(QStringLiteral("Détruire l'image ?"))) ==
            ui::vbYes) {
        BusyPointer busy;
        try {
            g_.Engine().Snapshots().Delete(SelectedRowId());
        } catch (const basic::Error& e) {
            // Takes the hourglass off for the message and puts it back afterwards, so that the
            // restore in the destructor of busy still has its matching override.
            QApplication::restoreOverrideCursor();
            ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical, T(QStringLiteral("ERREUR")));
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // The list is read again even after a failed delete, so it shows what is really stored.
        FillList();
    }
    // The buttons are enabled before the focus moves to the list, because FocusChanged then turns
    // Command1 off again if no line is left.
    Command2->setEnabled(true);
    Command3->setEnabled(true);
    Command1->setEnabled(true);
    ListView1->setFocus();
}
