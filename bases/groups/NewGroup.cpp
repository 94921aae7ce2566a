/*
 * Lets the user name a new group beside a sheet listing the groups already in a base, with the
 * Dialog globals carrying both the request and the answer. The constructor copies the request into
 * the boxes and starts a timer whose tick fills the list. From then on a change of selection
 * copies the row into the boxes, and a click on a heading reloads the list in the other order. The
 * loading_ flag keeps selections made by the code itself from being taken for the user's, and the
 * remembered name and reference let a reload find the same row again.
 */
#include "bases/groups/NewGroup.h"

#include "bases/Log.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/TableDef.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The literals carry accents, so their bytes are decoded as UTF-8 before the translation is looked
// up.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kNewGroupName = QStringLiteral("Nouveau groupe");

// The price as the boxes show it: "0.00" with the regional separator, blank for none.
QString PriceText(double price) {
    // The test is made on the formatted text, not on the number, so a price that rounds to zero,
    // such as 0.004, is blank too.
    const QString text = basic::Format(price, QStringLiteral("0.00"));
    return text == QStringLiteral("0") + DecimalSeparator + QStringLiteral("00") ? QString() : text;
}

} // namespace

NewGroup::NewGroup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NewGroup"));
    setWindowTitle(DialogText3);
    F1Book1 = new ui::SheetControl(this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    F1Book1->SetWholeRowSelection(true);
    F1Book1->setMinimumSize(520, 220);
    Label1 = new ui::Label(T("Entrez le nom et/ou la référence du groupe d'articles"), this);
    auto box = [this](const char* name, int length) {
        auto* t = new ui::TextBox(this);
        t->setObjectName(QLatin1String(name));
        t->SetMaxLength(length);
        // The filter gives the dialog each box's focus and key events first, which eventFilter
        // uses for select-on-focus and for the arrow keys.
        t->installEventFilter(this);
        return t;
    };
    Text1 = box("Text1", 250);
    Text2 = box("Text2", 20);
    Text3 = box("Text3", 10);
    Text4 = box("Text4", 10);
    QHBoxLayout* buttons = ui::AddDialogButtons(*this, Command1, T("&Ok"), Command2, T("&Annuler"));
    connect(Command1, &ui::CommandButton::Click, this, &NewGroup::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &NewGroup::Command2_Click);
    connect(F1Book1, &ui::SheetControl::SelChange, this, [this](int) {
        if (!loading_)
            ShowSelectedGroup();
    });
    connect(F1Book1, &ui::SheetControl::CellClick, this, [this](int, int row, int col) { F1Book1_CellClick(row, col); });
    connect(Text4, &ui::TextBox::KeyPress, this, &NewGroup::Text4_KeyPress);

    auto* fields = new QGridLayout;
    // These labels and the boxes below are paired by position, so both arrays must keep the same
    // order and length as the loop's 4.
    const char* const labels[] = {"Nom", "Référence", "Unité", "Prix de vente"};
    ui::TextBox* boxes[] = {Text1, Text2, Text3, Text4};
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(new ui::Label(T(labels[i]), this), i, 0);
        fields->addWidget(boxes[i], i, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(F1Book1, 1);
    layout->addWidget(Label1);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    Text1->SetText(DialogText4);
    Text2->SetText(DialogText5);
    Text3->SetText(DialogText6);
    // Remembered so that the first load can select the proposed group's row if the base holds it.
    selectedGroupName_ = DialogText4;
    selectedGroupReference_ = DialogText5;
    Text4->SetText(DialogNumber8 == 0 ? QString() : basic::Format(DialogNumber8, QStringLiteral("0.00")));
    // The caption has been used by now; from here DialogText3 carries the answer, and closeEvent
    // relies on it being empty while none has been given.
    DialogText3.clear();
    // The list is read once the window shows, so that a large base does not hold its opening.
    Timer1 = new ui::Timer(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(50);
    connect(Timer1, &ui::Timer::Tick, this, [this] {
        // Stopped before the load, so the list is read once even if the load stays in a message
        // box longer than the 50 ms interval.
        Timer1->SetEnabled(false);
        LoadGroupList();
    });
    Timer1->SetEnabled(true);
    adjustSize();
}

NewGroup::~NewGroup() = default;

// Sets the cancelled answer and closes the dialog, so a caller must return at once and leave the
// list alone.
void NewGroup::Refuse(const QString& message) {
    ui::MsgBox(message, ui::vbCritical);
    DialogText3 = QStringLiteral("CANCELED");
    done(QDialog::Rejected);
}

void NewGroup::LoadGroupList() {
    F1Book1->setEnabled(false);
    loading_ = true;
    sheet::Workbook& book = F1Book1->Book();
    // Row 1 holds the list's title and groups start at row 2, which is also the choice when no
    // group matches.
    int selected = 2;
    try {
        db::DatabasePtr base = db::DBEngine().DefaultWorkspace()->OpenDatabase(DialogText7, false, true);
        // Sorting by reference takes its fields from this index, so a base without it is refused
        // before anything is filled.
        if (!base->IndexExists(QStringLiteral("Groups"), QStringLiteral("IndexOnGroupReference"))) {
            loading_ = false;
            Refuse(T("La base de groupe sélectionnée ne supporte pas les recherches par références. Ouvrez la avec le "
                     "gestionnaire de groupes pour la convertir !"));
            return;
        }
        db::TableDefPtr table = base->TableDefs()[QStringLiteral("Groups")];
        const int fields = table->Fields().Count();
        // Up to 4 fields and exactly 5 are two different older layouts, each with its own message;
        // 6 or more go on.
        if (fields <= 4 || fields == 5) {
            loading_ = false;
            Refuse(fields <= 4 ? T("La base de groupe sélectionnée ne comporte pas les champs 'Unité' et 'Prix de vente "
                                   "du groupe'. Ouvrez la avec le gestionnaire de groupes pour la convertir !")
                               : T("La base de groupe sélectionnée ne comporte pas le champ destiné au support du "
                                   "calcul étendu. Ouvrez la avec le gestionnaire de groupes pour la convertir !"));
            return;
        }
        // A base holds thousands of groups: they are read by one query in the order the table's
        // walk on the index gives (its fields, then the order of writing), and the list is filled
        // with its painting held until the end.
        QStringList order;
        const db::Index index =
            table->Indexes()[sortByReference_ ? QStringLiteral("IndexOnGroupReference") : QStringLiteral("IndexOnGroupName")];
        for (const QString& field : index.FieldNames())
            order << QLatin1Char('"') + field + QLatin1Char('"');
        order << QStringLiteral("\"_rid\"");
        const bool repaint = book.RepaintOn();
        book.SetRepaint(false);
        // A reload after a change of order starts from the old list, so its rows are wiped first,
        // down to row 2 at least.
        book.Ranges().ClearRange(1, 1, std::max(book.MaxRow(), 2), 4, sheet::ClearKind::All);
        book.SetTextRC(1, 1, T("Liste des groupes existant dans la base"));
        book.Display().SetColHeadingText(1, sortByReference_ ? T("Nom") : T("Nom >>"));
        book.Display().SetColHeadingText(2, sortByReference_ ? T("Référence >>") : T("Référence"));
        book.Display().SetColHeadingText(3, T("Unité"));
        book.Display().SetColHeadingText(4, T("Prix de vente"));
        // Without a name or a reference to look for, a group with both fields blank would pass for
        // a match.
        const bool wanted = !selectedGroupName_.trimmed().isEmpty() || !selectedGroupReference_.trimmed().isEmpty();
        // Incremented before each group is written, so the first one lands in row 2.
        int row = 1;
        try {
            base->ReadRows(QStringLiteral("SELECT \"GroupName\", \"GroupReference\", \"GroupUnit\", "
                                          "\"GroupSellingPrice\" FROM \"Groups\" ORDER BY ") +
                               order.join(QLatin1Char(',')),
                           {}, [&](const db::RowView& r) {
                               ++row;
                               const QString name = r.Text(0), reference = r.Text(1);
                               // A Null and an empty text leave the cell empty alike.
                               if (!name.isEmpty())
                                   book.SetValueSRC(0, row, 1, sheet::CellValue::Text(name));
                               if (!reference.isEmpty())
                                   book.SetValueSRC(0, row, 2, sheet::CellValue::Text(reference));
                               if (const QString unit = r.Text(2); !unit.isEmpty())
                                   book.SetValueSRC(0, row, 3, sheet::CellValue::Text(unit));
                               if (double price = 0; r.Number(3, price))
                                   book.SetValueSRC(0, row, 4, sheet::CellValue::Number(price));
                               // Name and reference must both agree, so groups sharing only a name
                               // are told apart.
                               if (selected == 2 && wanted && name.trimmed() == selectedGroupName_ &&
                                   reference.trimmed() == selectedGroupReference_)
                                   selected = row;
                           });
        } catch (...) {
            // Painting is restored on failure as well, before the error goes on to the outer
            // handler.
            book.SetRepaint(repaint);
            throw;
        }
        base->Close();
        // With three groups the last row is 4 and groups_ is 3; MoveListSelection turns it back
        // into a last row.
        groups_ = row - 1;
        // Row 2 is kept even for an empty base, because it is selected below.
        book.SetMaxRow(std::max(row, 2));
        book.SetRepaint(repaint);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "new group: the group base" << DialogText7 << "cannot be read:" << e.Description();
        loading_ = false;
        Refuse(T("La base de groupes sélectionnée ne peut être ouverte."));
        return;
    }
    F1Book1->View().SetTopRow(1);
    // Done while loading_ is still set, so the SelChange handler stays quiet and the row is shown
    // once, by the explicit call below.
    F1Book1->SetSelection(selected, 1, selected, 4);
    F1Book1->SetActiveCell(selected, 1);
    F1Book1->View().ShowActiveCell();
    loading_ = false;
    F1Book1->setEnabled(true);
    // This call also remembers the row's name and reference; the defaults written into the boxes
    // afterwards do not alter them, so a reload still looks for that row.
    ShowSelectedGroup();
    Text1->SetText(kNewGroupName);
    Text2->SetText(QString());
    Text3->SetText(QStringLiteral("U"));
    Text1->setFocus();
    Text1->selectAll();
}

void NewGroup::ShowSelectedGroup() {
    int row = F1Book1->SelStartRow();
    // The selection is brought back to one whole group row: rows 4 to 6 become row 4, and the
    // title row becomes row 2. The flag stops SelChange from calling this method again meanwhile.
    if (row < 2 || F1Book1->SelEndRow() != row) {
        row = std::max(row, 2);
        loading_ = true;
        F1Book1->SetSelection(row, 1, row, 4);
        F1Book1->SetActiveCell(row, 1);
        loading_ = false;
    }
    const sheet::Workbook& book = F1Book1->Book();
    const QString reference = book.TextRC(row, 2);
    Text1->SetText(book.TextRC(row, 1));
    Text2->SetText(reference == QStringLiteral("Non spécifiée") ? QString() : reference);
    Text3->SetText(book.TextRC(row, 3));
    Text4->SetText(PriceText(book.NumberRC(row, 4)));
    Text1->selectAll();
    selectedGroupName_ = Text1->text();
    selectedGroupReference_ = Text2->text();
}

void NewGroup::F1Book1_CellClick(int row, int col) {
    // Row 0 is the column headings; clicks on other rows are left to the selection handler.
    if (row != 0)
        return;
    // The first heading sorts by name, any other by reference; a click on the order already in use
    // reads nothing again.
    const bool byReference = col != 1;
    if (byReference == sortByReference_) {
        F1Book1->setFocus();
        return;
    }
    sortByReference_ = byReference;
    LoadGroupList();
}

void NewGroup::MoveListSelection(int step) {
    F1Book1->setFocus();
    // With three groups the rows run from 2 to 4, so Down on row 4 stays there. The inner max
    // keeps the upper bound from falling below 2 when the list is empty, as std::clamp requires.
    const int row = std::clamp(F1Book1->SelStartRow() + step, 2, std::max(2, groups_ + 1));
    F1Book1->SetSelection(row, 1, row, 4);
    F1Book1->SetActiveCell(row, 1);
    F1Book1->View().ShowActiveCell();
}

bool NewGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<ui::TextBox*>(watched))
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            MoveListSelection(key == Qt::Key_Down ? 1 : -1);
            // The key is consumed here, so the box does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NewGroup::Text4_KeyPress(int& keyAscii) {
    // Digits, Backspace (8) and Tab (9) pass unchanged; a refused key is set to 0 through the
    // reference. A minus sign is refused too.
    if ((keyAscii >= '0' && keyAscii <= '9') || keyAscii == 8 || keyAscii == 9)
        return;
    if (keyAscii == ',' || keyAscii == '.') {
        // One separator, the user's own, whichever of the two was typed.
        if (Text4->text().contains(DecimalSeparator))
            keyAscii = 0;
        else
            keyAscii = DecimalSeparator.isEmpty() ? '.' : DecimalSeparator.at(0).unicode();
        if (keyAscii == 0)
            ui::Beep();
        return;
    }
    ui::Beep();
    keyAscii = 0;
}

void NewGroup::Command1_Click() {
    DialogText3.clear();
    // One of the two is enough. On refusal the dialog stays open and the other Dialog globals keep
    // their values.
    if (Text1->text().trimmed().isEmpty() && Text2->text().trimmed().isEmpty()) {
        ui::Beep();
        ui::MsgBox(T("Il est nécessaire d'entrer au minimum l'un des champs 'Référence' ou 'Description'"),
                   ui::vbExclamation);
        return;
    }
    DialogText4 = Wendrix::QuotesToApostrophes(Text1->text().trimmed());
    DialogText5 = Wendrix::QuotesToApostrophes(Text2->text().trimmed());
    DialogText6 = Wendrix::QuotesToApostrophes(Text3->text().trimmed());
    QString price = Text4->text().trimmed();
    const qsizetype dot = price.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        price.replace(dot, 1, DecimalSeparator);
    const qsizetype comma = price.indexOf(QLatin1Char(','));
    if (comma >= 0)
        price.replace(comma, 1, DecimalSeparator);
    bool ok = false;
    const double value = QString(price).replace(DecimalSeparator, QStringLiteral(".")).toDouble(&ok);
    DialogNumber8 = ok ? value : 0;
    done(QDialog::Accepted);
}

void NewGroup::Command2_Click() {
    DialogText3 = QStringLiteral("CANCELED");
    done(QDialog::Rejected);
}

void NewGroup::closeEvent(QCloseEvent* event) {
    // Covers a close by the window itself: an answer already given is left alone. It comes before
    // the base handler, which rejects and hides a visible dialog.
    if (result() != QDialog::Accepted && DialogText3.isEmpty() && !isHidden())
        DialogText3 = QStringLiteral("CANCELED");
    QDialog::closeEvent(event);
}
