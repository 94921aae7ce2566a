/*
 * Builds one sorted list from the given quotation files and lets the user browse, regroup and
 * print it. The constructor only lays out the window with its controls disabled; a timer then runs
 * the build once, and EnterBrowsing opens the sort file that came out of it. From there a change
 * of view follows one path: set the sort or the grouping, let SizeColumns lay out the columns, and
 * let BindGrid give the grid its rows. BuildFinished holds the handlers back until then. The
 * member SortDatabase is the open file, ::SortDatabase the namespace that builds it.
 */
#include "management/OrderData.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "management/Log.h"
#include "management/SortDatabase.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Schema.h"
#include "platform/db/DBEngine.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/DataGrid.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/windows/WindowKinds.h"
#include "printing/PrintGrouped.h"
#include "quotefile/MinuteFieldCatalogue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QScreen>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kMinWidth = 3090;
constexpr int kMinHeight = 2065;
// The order of these five fields is a contract: entry k here, in kDefaultKeyColumns and in the
// keyColumns of a SortChoice all speak of the same field.
constexpr std::array<int, 5> kKeyFields = {::SortDatabase::fDescription, ::SortDatabase::fReference,
                                           ::SortDatabase::fSupplier, ::SortDatabase::fFamilly,
                                           ::SortDatabase::fUserDefinedField};

// Detail columns are seen only while DetailShown is true, that is, while the rows are not grouped.
enum Shown { Always, Detail, Never };

struct ColumnSpec {
    int field;          // number in the sort database
    const char* caption;
    int width;          // twips, or -(entry + 1) of OrderColumnWidths
    Qt::Alignment align;
    const char* format; // "" none or the cell event
    Shown shown;
};

constexpr Qt::Alignment L = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment R = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment C = Qt::AlignHCenter | Qt::AlignVCenter;
// Codes an entry of OrderColumnWidths as a negative width, so that it cannot be taken for one in
// twips; the 1 keeps entry 0 apart from width 0. E(2) is -3, and SizeColumns gets back 3 - 1 = 2.
constexpr int E(int entry) {
    return -(entry + 1);
}

// The columns by field, in the order of the grid when the keys are at their default places.
const ColumnSpec kColumns[30] = {
    {29, "Fichier", 3500, R, "", Detail},
    {1, "Ligne", E(1), R, "0000", Never},
    {2, "Description", E(2), L, "", Always},
    {19, "Reference", E(19), L, "", Detail},
    {3, "Unité", E(3), L, "", Detail},
    {4, "Quantité", E(4), R, "", Always},
    {5, "Coût unitaire", E(5), R, "", Detail},
    {6, "Mon.", E(6), L, "", Detail},
    {7, "Type", E(7), L, "", Detail},
    {8, "Remise %", E(8), R, "", Detail},
    {9, "K négo.", E(9), R, "", Detail},
    {10, "Déboursé Fo. en ", E(10), R, "", Always},
    {11, "Tps unitaire", E(11), R, "", Detail},
    {12, "Un. tps.", E(12), C, "", Detail},
    {13, "Type H.", E(13), L, "", Detail},
    {14, "K Mo.", E(14), R, "", Detail},
    {15, "Tps total (heures)", E(15), R, "", Always},
    {16, "Déboursé Mo.", E(16), R, "", Always},
    {17, "Déboursé sec Fo. + Mo.", E(17), R, "", Always},
    {18, "Fabricant", E(18), L, "", Detail},
    {20, "Famille", E(20), L, "", Detail},
    {21, "", E(21), L, "", Detail},
    {22, "Date dans base", E(22), R, "dd/mm/yyyy - hh:mm:ss", Detail},
    {23, "Date Modif.", E(23), R, "dd/mm/yyyy - hh:mm:ss", Detail},
    {24, "Base source", E(24), L, "", Detail},
    {33, "PV.Unitaire", 1250, R, "", Detail},
    {26, "K vente/Fo.", E(26), R, "", Detail},
    {27, "K vente/Mo.", E(27), R, "", Detail},
    {28, "PV total", E(28), R, "", Detail},
    {0, "", 0, L, "", Never},
};

// The grid column that, at the defaults, shows each of the five key fields.
constexpr std::array<int, 5> kDefaultKeyColumns = {2, 3, 19, 20, 21};

QString Number(double v, const char* pattern) {
    return basic::Format(QVariant(v), QString::fromLatin1(pattern));
}

} // namespace

OrderData::OrderData(const QStringList& files, QWidget* parent) : QDialog(parent), files_(files) {
    setObjectName(QStringLiteral("OrderData"));
    setWindowTitle(T("Informations triées / Nomenclatures..."));
    ui::ApplyBorderStyle(*this, ui::BorderStyle::SizableToolWindow, false, false);
    setMinimumSize(ui::ToPixels(QSize(kMinWidth, kMinHeight)));

    // The user-defined column bears the name set in the current quotation; without a window, or
    // with a blank name, the caption of the catalogue serves.
    if (QuotationWindowLink* w = ForMainOnly::CurrentQuotationWindow())
        column21_ = basic::Trim(ForMainOnly::Slot(w->QuotationID()).MinuteColumns[21].name);
    if (column21_.isEmpty())
        column21_ = basic::Trim(MinuteFieldCatalogue[21].Caption);

    TDBGrid1 = new ui::DataGrid(this);
    TDBGrid1->setObjectName(QStringLiteral("TDBGrid1"));
    TDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    TDBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    TDBGrid1->verticalHeader()->hide();
    TDBGrid1->SetCellText(&OrderData::CellText);
    Combo = new ui::ComboBox(ui::vbComboDropdownList, this);
    Combo->setObjectName(QStringLiteral("Combo"));
    const char* captions[6] = {nullptr, "&Terminer", "&Grouper par descriptions", nullptr, "&Détailler tout",
                               "&Imprimer"};
    // The numbers 0 and 3 have no button, which is why the loops over the buttons name their
    // indexes.
    for (int i : {1, 2, 4, 5}) {
        Button[size_t(i)] = new ui::CommandButton(T(captions[i]), this);
        Button[size_t(i)]->setObjectName(QStringLiteral("Button_%1").arg(i));
        connect(Button[size_t(i)], &ui::CommandButton::Click, this, [this, i] { Button_Click(i); });
    }
    Button[1]->SetCancel(true);
    SSFrame1 = new ui::Frame3D(QString(), this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    Label1 = new ui::Label(T("Poste en cours de traitement :"), SSFrame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2 = new ui::Label(T("Patientez S.V.P..."), SSFrame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->SetForeColor(palette().color(QPalette::Highlight));
    connect(Combo, &ui::ComboBox::Click, this, &OrderData::Combo_Click);

    // Load.
    resize(ui::ToPixels(QSize(9270, 6195)));
    ui::CenterOnScreen(*this);
    // From here until the build ends, the buttons and the sort list do nothing and closeEvent
    // refuses to close.
    BuildFinished = false;
    Label2->SetCaption(T("Patientez SVP..."));
    TDBGrid1->hide();
    SSFrame1->show();
    Combo->setEnabled(false);
    DetailShown = true;
    for (int i : {1, 2, 4, 5})
        Button[size_t(i)]->setEnabled(false);
    for (size_t k = 0; k < kKeyFields.size(); ++k)
        KeyColumnPositions[size_t(kKeyFields[k])] = kDefaultKeyColumns[k];
    // The order must match the rows of SortChoiceOf. A null stands for the two sorts by the
    // user-defined column, at 2 and 5: the count of entries already added is 2 at the first, which
    // gets the references, and 5 at the second, which gets the descriptions.
    for (const char* order : std::initializer_list<const char*>{"descriptions et références", "fabricants et références", nullptr,
                              "familles et références", "fabricants et descriptions", nullptr,
                              "familles et descriptions", "références et descriptions"}) {
        const QString by = T("Données classées par ");
        Combo->AddItem(order ? by + T(order)
                             : by + column21_ + (Combo->count() == 2 ? T(" et références") : T(" et descriptions")));
    }
    Combo->SetListIndex(0);
    // The build waits for a timer tick so that it starts from the event loop, after the
    // constructor has returned and the window can be shown with its waiting text.
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &OrderData::Timer1_Timer);
}

OrderData::~OrderData() {
    CloseTables();
}

// Without a quotation window the currency is the one the build returned, so it is known only after
// the build.
QString OrderData::MasterMoney() const {
    if (QuotationWindowLink* w = ForMainOnly::CurrentQuotationWindow())
        return w->MasterMoneyOfWindow();
    return firstMoney_;
}

OrderData::SortChoice OrderData::SortChoiceOf(int position, const QString& column21Caption) {
    const QString group = T("&Grouper par ");
    const QString& c21 = column21Caption;
    // Row p gives the grid column of each key field for sort p. Each row must be a rearrangement
    // of 2, 3, 19, 20 and 21, or SizeColumns would leave a column without its description and
    // follow a null pointer. Sort 1 puts the supplier in column 2, the reference in 3 and the
    // description in 19.
    static const std::array<std::array<int, 5>, 8> columns = {{{2, 3, 19, 20, 21},
                                                               {19, 3, 2, 20, 21},
                                                               {19, 3, 20, 21, 2},
                                                               {19, 3, 20, 2, 21},
                                                               {3, 19, 2, 20, 21},
                                                               {3, 19, 20, 21, 2},
                                                               {3, 19, 20, 2, 21},
                                                               {3, 2, 19, 20, 21}}};
    const QString captions[8] = {T("&Grouper par descriptions"), T("&Grouper par fabricants"), group + c21,
                                 T("&Grouper par familles"),     T("&Grouper par fabricants"), group + c21,
                                 T("&Grouper par familles"),     T("&Grouper par références")};
    // The clamp turns -1, a list without a choice, into the first sort.
    const int p = std::clamp(position, 0, 7);
    return {::SortDatabase::SortIndexes()[p], captions[p], columns[size_t(p)]};
}

// The numbers are grid columns, not fields: the quantity, field 4, is column 5. None of the cases
// is one of the five key columns, so the formats hold for every sort.
QString OrderData::CellText(int column, const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    const auto number = [&] { return value.toDouble(); };
    switch (column) {
    case 5:
    case 9:
        return number() == 0 ? QString() : Number(number(), "0.000");
    case 6:
    case 11:
    case 16:
    case 17:
    case 28:
        return number() == 0 ? QString() : Number(number(), "0.00");
    case 7:
    case 8:
    case 14:
        return number() == 0 ? QString() : Number(number(), "00");
    case 10:
    case 15:
        // A 1 is left blank here like a 0, while columns 26 and 27 blank only the 1, so that a 0
        // there shows as 0.0000.
        return number() == 0 || number() == 1 ? QString() : Number(number(), "0.0000");
    case 12:
        return number() == 0 ? QString() : Number(number(), "0.0000");
    case 26:
    case 27:
        return number() == 1 ? QString() : Number(number(), "0.0000");
    case 1:
        return Number(number(), "0000");
    case 22:
    case 23:
        try {
            return basic::Format(value, QStringLiteral("dd/mm/yyyy - hh:mm:ss"));
        } catch (const basic::Error&) {
            return value.toString();
        }
    default:
        return basic::CStr(value);
    }
}

void OrderData::SizeColumns() {
    // The grid column of every field: the keys where the sort put them, the others at their place.
    std::array<const ColumnSpec*, 30> byColumn{};
    for (const ColumnSpec& spec : kColumns) {
        // The place in kColumns is the default grid column; only the five key fields are moved, to
        // where the current sort wants them. With sort 1 the supplier, at place 19, goes to column
        // 2.
        int column = int(&spec - kColumns);
        for (size_t k = 0; k < kKeyFields.size(); ++k) {
            if (column == kDefaultKeyColumns[k]) {
                column = KeyColumnPositions[size_t(kKeyFields[k])];
                break;
            }
        }
        byColumn[size_t(column)] = &spec;
    }
    const QColor keyFill = QApplication::palette().color(QPalette::Button);
    std::vector<ui::DataGridColumn> columns;
    for (int c = 0; c < 30; ++c) {
        const ColumnSpec& spec = *byColumn[size_t(c)];
        QString caption = T(spec.caption);
        if (spec.field == ::SortDatabase::fQuantity && !DetailShown)
            caption = T("Nb Articles");
        else if (spec.field == ::SortDatabase::fTotalSupply)
            caption += MasterMoney();
        else if (spec.field == ::SortDatabase::fUserDefinedField)
            caption = column21_;
        const int width = spec.width < 0 ? OrderColumnWidths[size_t(-spec.width - 1)] : spec.width;
        const bool shown = spec.shown == Always || (spec.shown == Detail && DetailShown);
        ui::DataGridColumn column(::SortDatabase::FieldNames()[spec.field], caption, width, spec.align,
                                  QString::fromLatin1(spec.format), shown);
        column.background = Qt::white;
        columns.push_back(column);
    }
    for (int c : {2, 3})
        columns[size_t(c)].background = keyFill;
    // Whichever key the sort put first must be seen: the supplier, for one, is a Detail column and
    // would vanish from the grouped view.
    columns[2].visible = true;
    columns[3].visible = DetailShown;
    if (DetailShown && columns[3].widthTwips > 2000)
        columns[3].widthTwips = 2000;
    columns[29].visible = false;
    if (columns[2].widthTwips > 2000)
        columns[3].widthTwips = 2000;
    TDBGrid1->SetColumns(std::move(columns));
}

void OrderData::Timer1_Timer() {
    // Stopped first, so that no later tick can start a second build.
    Timer1->SetEnabled(false);
    // Keeps closeEvent from closing the window while Build works with it: the progress callbacks
    // write to its labels.
    building_ = true;
    const ::SortDatabase::Request request = ::SortDatabase::RequestOf(DialogText8);
    ::SortDatabase::Progress progress;
    progress.phase = [this](const QString& text) { Label1->SetCaption(text); };
    progress.text = [this](const QString& text) { Label2->SetCaption(text); };
    const ::SortDatabase::Outcome outcome = ::SortDatabase::Build(files_, request, progress);
    building_ = false;
    Recap = outcome.recap;
    // Stored before EnterBrowsing, because SizeColumns puts the currency into a caption through
    // MasterMoney.
    firstMoney_ = outcome.firstMoney;
    bool built = outcome.built;
    if (built) {
        // The build can succeed and the opening of its file still fail; that ends like a failed
        // build, after a message.
        try {
            EnterBrowsing();
        } catch (const basic::Error& e) {
            ui::MsgBox(::SortDatabase::SortFileMessage(::SortDatabase::FilePath(), e.Number(), e.Description()),
                       ui::vbCritical, QString());
            built = false;
        }
    }
    // Set after a failure too, since closeEvent would otherwise refuse to let the window go.
    BuildFinished = true;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    setGeometry(ui::ToPixels(100), ui::ToPixels(400), screen.width() - ui::ToPixels(200),
                screen.height() - ui::ToPixels(1000));
    if (!built)
        done(QDialog::Rejected);
}

void OrderData::EnterBrowsing() {
    SSFrame1->hide();
    TDBGrid1->show();
    Combo->setEnabled(true);
    for (int i : {1, 2, 5})
        Button[size_t(i)]->setEnabled(true);
    Button[4]->setEnabled(false);
    OpenSortDatabase();
}

void OrderData::OpenSortDatabase() {
    QColor grid(0xC0C0C0);
    if (QuotationWindowLink* w = ForMainOnly::CurrentQuotationWindow())
        grid = QColor(QRgb(w->GetGridColor()));
    TDBGrid1->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(grid.name()));
    SortDatabase = db::DBEngine().DefaultWorkspace()->OpenDatabase(::SortDatabase::FilePath(), false, false);
    DetailRecordset = SortDatabase->OpenRecordset(QStringLiteral("ReindexTable"), db::dbOpenTable);
    // Index 0 belongs to the first entry of Combo, which the constructor selected, so the list and
    // the rows agree from the start.
    DetailRecordset->SetIndex(::SortDatabase::SortIndexes()[0]);
    DetailCursor = DetailRecordset->Clone();
    DetailCursor->SetIndex(::SortDatabase::SortIndexes()[0]);
    if (!DetailRecordset->EOF_())
        DetailRecordset->MoveFirst();
    for (size_t k = 0; k < kKeyFields.size(); ++k)
        KeyColumnPositions[size_t(kKeyFields[k])] = kDefaultKeyColumns[k];
    SizeColumns();
    BindGrid(QStringLiteral("ReindexTable"), DetailRecordset->Index());
}

void OrderData::FocusGrid() {
    TDBGrid1->Refresh();
    TDBGrid1->setFocus(Qt::OtherFocusReason);
}

void OrderData::Combo_Click() {
    if (!BuildFinished || !DetailRecordset)
        return;
    const SortChoice choice = SortChoiceOf(Combo->ListIndex(), column21_);
    try {
        DetailRecordset->SetIndex(choice.index);
        DetailCursor->SetIndex(choice.index);
        if (!DetailRecordset->EOF_() || !DetailRecordset->BOF())
            DetailRecordset->MoveFirst();
    } catch (const basic::Error& e) {
        // Returns before the caption, the columns and the grid are touched, so they stay as the
        // previous sort left them.
        qCWarning(lcManagement) << "bill of materials: sort not changed:" << e.what();
        return;
    }
    Button[2]->SetCaption(choice.groupCaption);
    for (size_t k = 0; k < kKeyFields.size(); ++k)
        KeyColumnPositions[size_t(kKeyFields[k])] = choice.keyColumns[k];
    SizeColumns();
    BindGrid(QStringLiteral("ReindexTable"), choice.index);
    FocusGrid();
}

void OrderData::BindGrid(const QString& table, const QString& index) {
    // The grid reads its rows by their place in the order: a set of the rows in the order of the
    // index reaches any place at once, where the table cursor would walk to it.
    QStringList order;
    // Finds the fields behind the index name in the table layouts of the sort file. A name found
    // nowhere leaves the order empty; found more than once, the last match counts.
    for (const db::TableLayout& t : ::SortDatabase::Tables())
        for (const db::IndexLayout& i : t.indexes)
            if (db::SameName(i.name, index))
                order = i.fields;
    Data1 = SortDatabase->OpenDynaset(table, {}, {}, order.join(QStringLiteral(", ")));
    TDBGrid1->SetRecordset(Data1);
}

// Groups the rows of the current sort into the table that belongs to the chosen position and shows
// that table in the grid. The detail recordset stays open on its index, which is what lets button
// 4 go back without a new build.
void OrderData::GroupLevelOne() {
    if (!BuildFinished || !SortDatabase)
        return;
    const ::SortDatabase::GroupTarget target = ::SortDatabase::GroupTargetOf(Combo->ListIndex());
    try {
        ::SortDatabase::GroupLevelOne(*SortDatabase, DetailRecordset->Index(), target);
        if (FirstLevelRecordset)
            FirstLevelRecordset->Close();
        FirstLevelRecordset = SortDatabase->OpenRecordset(target.table, db::dbOpenTable);
        FirstLevelRecordset->SetIndex(target.index);
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "bill of materials: grouping failed:" << e.what();
        ui::MsgBox(::SortDatabase::GroupingFailedMessage(), ui::vbExclamation, QString());
        // Turns back the two buttons that Button_Click switched, so the grouping can be tried
        // again; DetailShown and the grid have not been touched yet.
        Button[2]->setEnabled(true);
        Button[4]->setEnabled(false);
        return;
    }
    // Cleared before SizeColumns, which reads it to hide the detail columns and to caption the
    // quantity as a number of articles.
    DetailShown = false;
    SizeColumns();
    BindGrid(target.table, target.index);
    FocusGrid();
}

void OrderData::Button_Click(int index) {
    switch (index) {
    case 1:
        if (BuildFinished)
            done(QDialog::Accepted);
        return;
    case 2:
        if (!BuildFinished)
            return;
        // The buttons change before the grouping, because GroupLevelOne sets two of them back when
        // it fails; in the other order that would be overwritten. Combo is off in the grouped
        // view, as its handler binds the detail rows.
        Button[2]->setEnabled(false);
        Combo->setEnabled(false);
        Button[4]->setEnabled(true);
        GroupLevelOne();
        ui::DoEvents();
        FocusGrid();
        return;
    case 4:
        if (!BuildFinished || !DetailRecordset)
            return;
        Button[2]->setEnabled(true);
        Combo->setEnabled(true);
        Button[4]->setEnabled(false);
        // Back to the detail under the index the recordset still has, so the sort chosen before
        // the grouping is kept.
        DetailShown = true;
        SizeColumns();
        BindGrid(QStringLiteral("ReindexTable"), DetailRecordset->Index());
        FocusGrid();
        return;
    case 5: {
        if (!BuildFinished)
            return;
        GroupedPrintSource.clear();
        DialogText6 = Recap;
        PrintGrouped print(this);
        ui::ShowModal(print);
        return;
    }
    default:
        return;
    }
}

// The recordsets go first and the database last, as they depend on it. Every close has its own
// try, so one failure is logged and the rest still close; the resets let a second call find
// nothing to do.
void OrderData::CloseTables() {
    for (db::RecordsetPtr* rs : {&DetailRecordset, &DetailCursor, &FirstLevelRecordset}) {
        if (*rs) {
            try {
                (*rs)->Close();
            } catch (const basic::Error& e) {
                qCWarning(lcManagement) << "bill of materials: table not closed:" << e.what();
            }
            rs->reset();
        }
    }
    if (Data1) {
        try {
            Data1->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcManagement) << "bill of materials: grid rows not closed:" << e.what();
        }
        Data1.reset();
    }
    if (SortDatabase) {
        try {
            SortDatabase->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcManagement) << "bill of materials: sort file not closed:" << e.what();
        }
        SortDatabase.reset();
    }
}

// Escape in a QDialog arrives here; sent through button 1, it does nothing until the build is
// finished.
void OrderData::reject() {
    Button_Click(1);
}

void OrderData::closeEvent(QCloseEvent* event) {
    if (!BuildFinished || building_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void OrderData::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isMinimized() || isMaximized())
        return;
    const int w = ui::ToTwips(width());
    const int h = ui::ToTwips(height());
    // The layout is worked out in twips. The 1260 twips kept below the grid hold Combo, at h -
    // 1155, and the buttons, at h - 755.
    TDBGrid1->setGeometry(0, 0, ui::ToPixels(w - 135), ui::ToPixels(h - 1260));
    SSFrame1->setGeometry(ui::ToPixels(QRect(120, 120, std::max(0, w - 375), std::max(0, h - 1500))));
    Label1->setGeometry(ui::ToPixels(QRect(120, 300, std::max(0, w - 615), 300)));
    Label2->setGeometry(ui::ToPixels(QRect(120, 700, std::max(0, w - 615), 600)));
    Combo->setGeometry(0, ui::ToPixels(h - 1155), ui::ToPixels(w - 120), Combo->sizeHint().height());
    // Four buttons share the width in steps of w / 4 - 10, each w / 4 - 100 wide, which leaves
    // gaps of 90. For w = 9270 they start at 0, 2307, 4614 and 6921, in the order 2, 4, 5, 1.
    const int bw = w / 4 - 100;
    const int top = h - 755;
    const int lefts[6] = {0, 3 * (w / 4 - 10), 0, 0, w / 4 - 10, 2 * (w / 4 - 10)};
    for (int i : {1, 2, 4, 5})
        Button[size_t(i)]->setGeometry(ui::ToPixels(QRect(lefts[i], top, bw, 400)));
}
