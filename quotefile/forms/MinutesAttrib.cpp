/*
 * Runs the dialog in which the user chooses the columns of the minutes, their order, look, names
 * and formulas, and which kinds of supply or labour get their own block of columns. The store's
 * layout is copied into Work at loading; the handlers change that copy, and the store receives it
 * back on validation alone, so cancelling loses the edits. The shown list is derived from Work
 * through MinuteShownList, and entries_ mirrors its rows, so a change of positions or blocks must
 * be followed by RebuildShownList. Selecting an entry fills the property editors, and the flags
 * filling_, selecting_ and widthHasFocus_ keep that filling from being taken for user input.
 */
#include "quotefile/forms/MinutesAttrib.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/ui/Events.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/metrics/Twips.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/forms/FormulaEditor.h"
#include "quotefile/forms/MinuteLayoutStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Literals here are UTF-8 French texts that also serve as translation keys. Texts compared later,
// such as the status "Colonne", must go through this same function on both sides or the comparison
// fails in another language.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int32_t kFocusColour = 12648447;
// In twips, like the stored widths: about 4.4 mm. It is the floor for a column and for the first
// sub-column of a block, neither of which may be given a width of 0 from the width box.
constexpr int kMinimumWidth = 250;
// Longest column name kept, in characters; a longer answer is cut without a message, whereas a
// formula over its own limit is announced before being cut.
constexpr int kMaxTitle = 35;
constexpr int kMaxFormula = 80;
// The texts are stored in the layout as they stand and found again by text, so rewording one makes
// layouts that hold the old text show the first entry instead.
const char* const kFormats[] = {"general",           "#,##0",      "#,##0.0",      "#,##0.00",    "#,##0.000",
                                "#,##0.0000",        "0",          "0.0",          "0.00",        "0.000",
                                "0.0000",            "dd/mm/yy hh:mm:ss", "mm/dd/yy hh:mm:ss", "dd/mm/yyyy",
                                "mm/dd/yyyy",        "dd/mmmm/yy", "mmmm/dd/yy",   "dd/mmmm/yyyy", "mmmm/dd/yyyy"};
// The order matters: the stored alignment is the index here plus 2, so "à gauche" is 2, "centré" 3
// and "à droite" 4.
const char* const kAlignments[] = {"à gauche", "centré", "à droite"};
const int kFontSizes[] = {6, 8, 10, 12, 14, 16, 18};
// Fields never offered in the hidden list: the line's keys and codes, and the bookmark's field.
const int kNeverOffered[] = {0, 25, 29, 32, 33};
// The columns whose showing makes every recalculation of the sheets longer.
const int kSlowColumns[] = {26, 27, 28, 29, 30, 31};

// How each sub-column of a block is edited: the alignment it shows, its default format when its
// format may be chosen (empty when not), the width put back when "Masquer" is unticked.
struct SubColumnRule {
    // Shown for information, since Combo2 is disabled for sub-columns. Unlike the alignment stored
    // with a column, this is the bare index, without the offset of 2.
    int alignment; // index in Combo2
    const char* format;
    // Text in millimetres, put in Text1 as if typed, so that it is converted and stored by the
    // same path as a width the user enters.
    const char* widthBack; // nullptr: cannot be hidden
};
// Indexed by MinuteShownList::SubColumnOf, so the order must follow the order of the sub-columns
// in a block. The first entry has no width to put back: the first sub-column stays visible as long
// as the block exists.
const SubColumnRule kSupplyRules[4] = {{2, "#,##0.00", nullptr}, {0, nullptr, "35"}, {2, "0.00", "44"}, {2, "0.0000", "35"}};
const SubColumnRule kLabourRules[3] = {{2, "#,##0.0000", nullptr}, {1, nullptr, "53"}, {2, "0.0000", "35"}};

// Colours are held with red in the low byte. Example: 12640511 is C0E0FF in hexadecimal, which
// gives red 255, green 224 and blue 192.
QColor Bgr(int32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

} // namespace

// The widgets must exist before Form_Load, which fills them and sets which are enabled.
MinutesAttrib::MinutesAttrib(MinuteLayoutStore& store, QWidget* parent) : QDialog(parent), store_(store) {
    BuildForm();
    Form_Load();
}

// Creates the widgets, lays them out and connects them, without reading the layout. The order
// inside matters little except that the lists, buttons and labels must exist before the panels and
// connections that use them.
void MinutesAttrib::BuildForm() {
    setObjectName(QStringLiteral("MinutesAttrib"));
    setWindowTitle(T("Définition de l'affichage des minutes"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    const auto list = [this](const char* name) {
        auto* l = new ui::ListView(this);
        l->setObjectName(QString::fromLatin1(name));
        l->SetHideSelection(true);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        return l;
    };
    ListView1 = list("ListView1");
    ListView2 = list("ListView2");
    ListView3 = list("ListView3");
    ListView4 = list("ListView4");
    Combo1 = new QComboBox(this);
    Combo2 = new QComboBox(this);
    Combo3 = new QComboBox(this);
    Combo4 = new QComboBox(this);
    Text1 = new QLineEdit(this);
    Text1->setMaxLength(3);
    Text2 = new QLineEdit(this);
    Text3 = new QLineEdit(this);
    // Read-only because a click opens a separate dialog for the name or the formula; the event
    // filter turns the mouse release on these boxes into Text2_Click and Text3_Click.
    Text2->setReadOnly(true);
    Text3->setReadOnly(true);
    SSCheck1 = new QCheckBox(T("Masquer"), this);
    Frame1 = new QPushButton(this);
    Frame2 = new QPushButton(T("Couleur de fond zone 'bordereau'"), this);
    // The position of a caption is the button's index, which is the case number in Command1_Click
    // and the index used wherever a button is enabled or disabled. Reordering the captions would
    // therefore change what the buttons do.
    const char* const captions[7] = {"&Afficher la colonne >>", "<< &Masquer la colonne", "A&nnuler", "&Valider",
                                     "&Rétablir l'affichage par détaut", "A&ffichage en ligne", "Affic&hage en colonne"};
    for (int i = 0; i < 7; ++i) {
        Command1[size_t(i)] = new QPushButton(T(captions[i]), this);
        Command1[size_t(i)]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // Keeps a focused button from becoming the default one, so that "&Valider" (index 3) stays
        // the default.
        Command1[size_t(i)]->setAutoDefault(false);
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    Command1[3]->setDefault(true);
    Command2 = new QPushButton(T("Aperçu / &Profils... "), this);
    Command2->setAutoDefault(false);
    for (auto [w, n] : {std::pair<QWidget*, const char*>{Combo1, "Combo1"}, {Combo2, "Combo2"}, {Combo3, "Combo3"},
                        {Combo4, "Combo4"}, {Text1, "Text1"}, {Text2, "Text2"}, {Text3, "Text3"},
                        {SSCheck1, "SSCheck1"}, {Frame1, "Frame1"}, {Frame2, "Frame2"}, {Command2, "Command2"}})
        w->setObjectName(QString::fromLatin1(n));

    const char* const labelTexts[7] = {"Format nombre", "Alignement", "Largeur de colonne", "en mm",
                                       "Couleur de fond", "Nom de la colonne", "Formule"};
    for (int i = 0; i < 7; ++i)
        labels_[size_t(i)] = new QLabel(T(labelTexts[i]), this);
    property_ = new QGroupBox(T("Propriété de la colonne"), this);
    auto* p = new QGridLayout(property_);
    p->addWidget(labels_[0], 0, 0);
    p->addWidget(Combo1, 0, 1, 1, 2);
    p->addWidget(labels_[1], 1, 0);
    p->addWidget(Combo2, 1, 1, 1, 2);
    p->addWidget(labels_[5], 2, 0);
    p->addWidget(Text2, 2, 1, 1, 2);
    p->addWidget(labels_[2], 3, 0);
    p->addWidget(Text1, 3, 1);
    p->addWidget(labels_[3], 3, 2);
    p->addWidget(SSCheck1, 4, 1);
    p->addWidget(labels_[4], 5, 0);
    p->addWidget(Frame1, 5, 1, 1, 2);
    p->addWidget(labels_[6], 6, 0);
    p->addWidget(Text3, 6, 1, 1, 2);
    auto* attributes = new QGroupBox(T("Attributs des minutes"), this);
    auto* a = new QGridLayout(attributes);
    a->addWidget(new QLabel(T("Nom de la police"), attributes), 0, 0);
    a->addWidget(Combo4, 0, 1);
    a->addWidget(new QLabel(T("Taille"), attributes), 1, 0);
    a->addWidget(Combo3, 1, 1);
    a->addWidget(Frame2, 2, 0, 1, 2);

    // Wraps a list in a titled box. The boxes of the two kind lists are kept in members because
    // Form_Load hides them whole, title included, for a nomenclature.
    const auto panel = [this](const char* title, ui::ListView* l) {
        auto* box = new QGroupBox(T(title), this);
        auto* v = new QVBoxLayout(box);
        v->addWidget(l);
        return box;
    };
    auto* grid = new QGridLayout(this);
    grid->addWidget(panel("Colonnes masquées", ListView1), 0, 0, 3, 1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(Command1[0]);
    middle->addWidget(Command1[1]);
    middle->addStretch();
    middle->addWidget(Command1[5]);
    middle->addWidget(Command1[6]);
    grid->addLayout(middle, 0, 1, 3, 1);
    grid->addWidget(panel("Colonnes affichées", ListView2), 0, 2, 3, 1);
    supplyPanel_ = panel("Types de fournitures", ListView3);
    labourPanel_ = panel("Types de personnel", ListView4);
    grid->addWidget(supplyPanel_, 0, 3);
    grid->addWidget(labourPanel_, 1, 3);
    grid->addWidget(property_, 0, 4, 2, 1);
    grid->addWidget(attributes, 2, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1[4]);
    buttons->addWidget(Command2);
    buttons->addStretch();
    buttons->addWidget(Command1[2]);
    buttons->addWidget(Command1[3]);
    grid->addLayout(buttons, 3, 0, 1, 5);
    setMinimumSize(ui::ToPixels(11220), ui::ToPixels(6420));

    // Each list as wide as its two columns: the label three quarters of the list less 250 twips,
    // the letter or the status 820.
    constexpr int kListWidth = 3600, kLabelWidth = 3 * kListWidth / 4 - 250, kSecondWidth = 820;
    // With a list of 3600 twips the label takes 3 * 3600 / 4 - 250 = 2450 and the second column
    // 820. The 400 twips added to the minimum width leave room beside the columns.
    for (ui::ListView* l : {ListView1, ListView2, ListView3, ListView4}) {
        l->setMinimumWidth(ui::ToPixels(kListWidth + 400));
        l->AddColumn(T("Libellé"), kLabelWidth);
        l->AddColumn(l == ListView1 ? QString() : l == ListView2 ? T("Colonne") : T("Status"), kSecondWidth,
                     Qt::AlignHCenter);
    }

    connect(ListView2, &ui::ListView::ItemClick, this, &MinutesAttrib::ListView2_ItemClick);
    connect(ListView1, &ui::ListView::ItemClick, this, [this](int) { FocusList(1); });
    connect(ListView3, &ui::ListView::ItemClick, this, [this](int) { TypeList_ItemClick(3); });
    connect(ListView4, &ui::ListView::ItemClick, this, [this](int) { TypeList_ItemClick(4); });
    // The number i is the list number FocusList expects, 1 to 4 in the order of the members.
    // Losing the focus clears the highlight of the four lists but leaves lastList_ as it is, so a
    // button that takes the focus can still tell which list was in use.
    for (int i = 1; i <= 4; ++i) {
        ui::ListView* l = i == 1 ? ListView1 : i == 2 ? ListView2 : i == 3 ? ListView3 : ListView4;
        connect(l, &ui::ListView::GotFocus, this, [this, i] { FocusList(i); });
        connect(l, &ui::ListView::LostFocus, this, [this] {
            for (ui::ListView* each : {ListView1, ListView2, ListView3, ListView4})
                each->setStyleSheet(QString());
        });
        // Mouse events on a scrolling view arrive at its viewport, so the filter that feeds the
        // drag handling has to sit there and not on the list itself.
        l->viewport()->installEventFilter(this);
    }
    // Moving through a kind list with the keyboard must update the two display buttons just as a
    // click does.
    connect(ListView3, &ui::ListView::KeyUp, this, [this](int&, int) { TypeList_ItemClick(3); });
    connect(ListView4, &ui::ListView::KeyUp, this, [this](int&, int) { TypeList_ItemClick(4); });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so filling
    // the lists does not write into Work. Text1's textChanged has no such limit, which is why
    // Text1_Change tests the flags and the focus.
    connect(Combo1, &QComboBox::activated, this, [this](int) { Combo1_Click(); });
    connect(Combo2, &QComboBox::activated, this, [this](int) { Combo2_Click(); });
    connect(Combo4, &QComboBox::activated, this, [this](int) { fontChosen_ = true; });
    connect(Combo3, &QComboBox::activated, this, [this](int) { fontChosen_ = true; });
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString&) { Text1_Change(); });
    connect(SSCheck1, &QCheckBox::clicked, this, [this](bool) { SSCheck1_Click(); });
    connect(Frame1, &QPushButton::clicked, this, &MinutesAttrib::Frame1_Click);
    connect(Frame2, &QPushButton::clicked, this, &MinutesAttrib::Frame2_Click);
    connect(Command2, &QPushButton::clicked, this, &MinutesAttrib::Command2_Click);
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2), static_cast<QWidget*>(Text3)})
        w->installEventFilter(this);
    SetUpDrops();
    connect(&Timer1, &ui::Timer::Tick, this, &MinutesAttrib::Timer1_Timer);
}

// Loads the layout and fills the controls. Work is corrected before the lists are built from it,
// and the combos are filled before ShowWorkAttributes, which looks for the layout's font and size
// among their items. The flag filling_ is held to the end so that Text1_Change ignores the values
// set here.
void MinutesAttrib::Form_Load() {
    filling_ = true;
    // Both conditions are needed: the opener must permit the nomenclature and DialogText2 must ask
    // for it. The result is kept in WereFromNoms as -1 or 0 and decides at validation whether the
    // rows of kinds are handed over.
    const bool nomenclature = store_.NomenclatureAllowed() && DialogText2 == QLatin1String("NOMS");
    WereFromNoms = nomenclature ? -1 : 0;
    for (QLineEdit* box : {Text2, Text1, Text3}) {
        box->setText(QStringLiteral("N/A"));
        box->setEnabled(false);
    }
    Work = store_.CurrentLayout();
    // A layout an older file left out of range opens as a profile's load would take it.
    Work.Clamp();
    // A column without width counts as hidden. Clearing its position moves it to the hidden list,
    // from which showing it again restores the catalogue's width.
    for (ColumnDefinition& d : Work.ColumnDefinerWorkArray)
        if (d.width == 0)
            d.position = 0;
    Work.ColumnDefinerWorkArray[35].name = T("Commentaire étendu (!)");
    // A nomenclature has no blocks of kinds. The rows must be cleared before RebuildShownList,
    // which would otherwise place them among the columns.
    if (nomenclature)
        Work.ClearRowsWorkArrays();
    FillAvailableFields();
    FillTypeLists();
    RebuildShownList();
    for (const char* a : kAlignments)
        Combo2->addItem(T(a));
    Combo2->setCurrentIndex(0);
    Text1->setText(QStringLiteral("1000"));
    QStringList fonts = QFontDatabase::families();
    fonts.sort(Qt::CaseInsensitive);
    Combo4->addItems(fonts);
    // Without Arial the first family of the sorted list is selected. ShowWorkAttributes then
    // replaces this choice if the layout's own font is found.
    const int arial = Combo4->findText(QStringLiteral("Arial"), Qt::MatchFixedString);
    Combo4->setCurrentIndex(arial >= 0 ? arial : 0);
    for (int size : kFontSizes)
        Combo3->addItem(QString::number(size));
    Combo3->setCurrentText(QStringLiteral("8"));
    for (const char* f : kFormats)
        Combo1->addItem(QString::fromLatin1(f));
    Combo1->setCurrentIndex(0);
    ShowWorkAttributes();
    ListView3->setVisible(!nomenclature);
    ListView4->setVisible(!nomenclature);
    supplyPanel_->setVisible(!nomenclature);
    labourPanel_->setVisible(!nomenclature);
    Command1[5]->setVisible(!nomenclature);
    Command1[6]->setVisible(!nomenclature);
    Command1[1]->setEnabled(false);
    Command1[5]->setEnabled(false);
    Command1[6]->setEnabled(false);
    // No entry is selected at opening, so the editors start locked; this call also enables the
    // button that shows a hidden column.
    EnableEditors(false);
    filling_ = false;
    // Frame1_Click and Frame2_Click do nothing until this is set.
    ready_ = true;
}

// The zone colour in its swatch and the font in its lists; a name or size the lists lack is left
// out.
void MinutesAttrib::ShowWorkAttributes() {
    // zoneColour_ is the dialog's copy, which CollectWorkSettings writes back into Work. Whenever
    // Work is replaced, this method must run before the next collection or the old colour would
    // overwrite the new one.
    zoneColour_ = Work.MinuteExtendColorWork;
    PaintSwatch(Frame2, zoneColour_);
    if (const int i = Combo4->findText(Work.MinuteFontNameWork, Qt::MatchFixedString); i >= 0)
        Combo4->setCurrentIndex(i);
    if (const int i = Combo3->findText(QString::number(Work.MinuteFontSizeWork)); i >= 0)
        Combo3->setCurrentIndex(i);
}

QString MinutesAttrib::KindName(bool supply, int kind) const {
    return supply ? store_.SupplyKindName(kind) : store_.LabourKindName(kind);
}

void MinutesAttrib::Beep() {
    ui::Beep();
}

// Lists the fields whose position is 0. hiddenFields_ is filled in step with the list, so that row
// n (from 1) is field hiddenFields_[n - 1]; Command1_Click relies on that to find the field to
// show, since skipped fields make rows and field numbers differ.
void MinutesAttrib::FillAvailableFields() {
    ListView1->Clear();
    hiddenFields_.clear();
    for (int j = 0; j < MinuteFieldCount - 1; ++j) {
        if (Work.ColumnDefinerWorkArray[size_t(j)].position != 0 || std::find(std::begin(kNeverOffered), std::end(kNeverOffered), j) != std::end(kNeverOffered))
            continue;
        ListView1->AddItem({MinuteFieldCatalogue[size_t(j)].Caption});
        hiddenFields_.push_back(j);
    }
}

// Row numbers equal kind numbers in both lists because 1 to 99 are listed without a gap, so
// handlers use the selected row as the kind. Labour codes are shifted by 100: row 5 is kind 5 in
// the supply list and kind 105 in the labour list. The status comes from whether Work holds a row
// for the kind.
void MinutesAttrib::FillTypeLists() {
    for (int list = 3; list <= 4; ++list) {
        ui::ListView* l = list == 3 ? ListView3 : ListView4;
        const bool supply = list == 3;
        l->Clear();
        QList<QStringList> rows;
        for (int t = 1; t <= 99; ++t) {
            const int16_t kind = int16_t(supply ? t : t + 100);
            rows << QStringList{QStringLiteral("%1 - ").arg(t, 2, 10, QLatin1Char('0')) + KindName(supply, t),
                                Work.RowOfKind(kind) >= 0 ? T("Colonne") : T("Ligne")};
        }
        l->AddItems(rows);
    }
}

// Rebuilds entries_ and the list from Work, and through MinuteShownList::Rebuild also renumbers
// the positions in Work. Clearing the list drops its selection, so callers that need one must
// select a row afterwards.
void MinutesAttrib::RebuildShownList() {
    // Not hidden while refilled, which would move the focus away from it.
    ListView2->setUpdatesEnabled(false);
    ListView2->Clear();
    entries_ = MinuteShownList::Rebuild(
        Work, [this](int k) { return KindName(true, k); }, [this](int k) { return KindName(false, k); });
    QList<QStringList> rows;
    for (const MinuteShownList::Entry& e : entries_)
        rows << QStringList{e.text, e.letter};
    ListView2->AddItems(rows);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const MinuteShownList::Entry& e = entries_[i];
        // The list's own methods count rows from 1 while topLevelItem counts from 0.
        const int row = int(i) + 1;
        ListView2->SetBold(row, e.bold);
        // Red wins over blue when both are set.
        if (e.red || e.blue)
            for (int c = 0; c < 2; ++c)
                ListView2->topLevelItem(int(i))->setForeground(c, e.red ? QColor(Qt::red) : QColor(Qt::blue));
    }
    ListView2->setUpdatesEnabled(true);
}

// Converts the list's row, counted from 1, to an index in entries_. With nothing selected the
// result is -1, which callers test before indexing.
int MinutesAttrib::SelectedShown() const {
    return ListView2->SelectedItem() - 1;
}

// Brings Work up to date before it is validated or handed to the formula editor. Width, format,
// alignment, colour, name and formula are written by their handlers as they change; the positions,
// zone colour and font are gathered here.
void MinutesAttrib::CollectWorkSettings() {
    for (ColumnDefinition& d : Work.ColumnDefinerWorkArray)
        d.position = 0;
    // The position is the place in the whole list, block entries included: a column at index 4
    // gets position 5 even if a block stands before it. Numbers may thus have gaps, which the next
    // Rebuild closes. Fields not found in the list keep the 0 set above, meaning hidden.
    for (size_t n = 0; n < entries_.size(); ++n)
        if (const int field = MinuteShownList::FieldOfCaption(entries_[n].text); field >= 0)
            Work.ColumnDefinerWorkArray[size_t(field)].position = int16_t(n + 1);
    Work.MinuteExtendColorWork = zoneColour_;
    // A font the machine lacks is not in the list: the layout keeps it until the user picks one.
    if (fontChosen_ || Combo4->findText(Work.MinuteFontNameWork, Qt::MatchFixedString) >= 0)
        Work.MinuteFontNameWork = Combo4->currentText();
    if (fontChosen_ || Combo3->findText(QString::number(Work.MinuteFontSizeWork)) >= 0)
        Work.MinuteFontSizeWork = int16_t(Combo3->currentText().toInt());
}

// A negative colour means none to show and gives the button's ordinary colour; EnableEditors uses
// -1 for this. Text and background get the same colour so that a caption does not stand out on the
// swatch.
void MinutesAttrib::PaintSwatch(QPushButton* swatch, int32_t colour) {
    const QColor c = colour < 0 ? palette().color(QPalette::Button) : Bgr(colour);
    swatch->setStyleSheet(QStringLiteral("background-color: %1; color: %1;").arg(c.name()));
}

// Makes one list the current one: it is highlighted, remembered in lastList_, and the editors and
// buttons are set to suit it. Lists 3 and 4 are remembered in lastTypeList_ as well, which
// outlives a visit to lists 1 and 2 and tells the display buttons which kind list to read.
void MinutesAttrib::FocusList(int list) {
    ui::ListView* lists[4] = {ListView1, ListView2, ListView3, ListView4};
    for (int i = 0; i < 4; ++i)
        lists[i]->setStyleSheet(i + 1 == list ? QStringLiteral("QTreeView { background-color: %1; }")
                                                    .arg(Bgr(kFocusColour).name())
                                              : QString());
    lastList_ = list;
    if (list == 2) {
        // While ShowEntry is filling the editors it decides itself what is enabled, so a focus
        // change then must not reopen them.
        if (!selecting_)
            EnableEditors(true);
        return;
    }
    EnableEditors(false);
    if (list >= 3) {
        // EnableEditors(false) has just enabled the button that shows a hidden column; with a kind
        // list current neither that button nor its opposite applies.
        Command1[0]->setEnabled(false);
        Command1[1]->setEnabled(false);
        lastTypeList_ = list;
    }
}

// Switches the property editors as a group. Enabling ends by showing the selected entry, which
// narrows the set again to what that entry permits, so the state after the call may be less than
// fully enabled.
void MinutesAttrib::EnableEditors(bool enabled) {
    property_->setEnabled(enabled);
    Combo1->setEnabled(enabled);
    Combo2->setEnabled(enabled);
    for (QLabel* l : labels_)
        l->setEnabled(enabled);
    Text1->setEnabled(enabled);
    Text2->setEnabled(enabled);
    Text3->setEnabled(enabled);
    Frame1->setEnabled(enabled);
    // The buttons to hide and to show a column are opposites: hiding needs a current entry in the
    // shown list, showing needs the hidden list.
    Command1[1]->setEnabled(enabled);
    Command1[0]->setEnabled(!enabled);
    Command1[5]->setEnabled(false);
    Command1[6]->setEnabled(false);
    SSCheck1->setEnabled(false);
    if (!enabled)
        PaintSwatch(Frame1, -1);
    else if (!selecting_ && SelectedShown() >= 0)
        ShowEntry(SelectedShown());
}

void MinutesAttrib::ListView2_ItemClick(int index) {
    // Taking the focus can already show the selected entry; the call below then makes sure the
    // clicked one is shown.
    if (lastList_ != 2)
        FocusList(2);
    ShowEntry(index - 1);
}

// Fills the editors from Work for one entry (0-based) and enables those that apply to it. A column
// may offer every editor, a heading none, a sub-column its width, colour and, by its rule, format
// and hiding. An index outside entries_ leaves everything as it was.
void MinutesAttrib::ShowEntry(int index) {
    if (index < 0 || index >= int(entries_.size()))
        return;
    // Set before the first editor is touched and cleared at the very end, so that values put in
    // the editors are not stored back as if the user had entered them.
    selecting_ = true;
    SSCheck1->setEnabled(false);
    SSCheck1->setChecked(false);
    const QString text = entries_[size_t(index)].text;
    const MinuteShownList::EntryKind kind = MinuteShownList::KindOf(text);
    if (kind == MinuteShownList::EntryKind::Column) {
        // The hide button is disabled after a heading or a sub-column was shown, which means the
        // editors are locked and must be reopened for a column.
        if (!Command1[1]->isEnabled())
            EnableEditors(true);
        const int field = MinuteShownList::FieldOfCaption(text);
        const ColumnDefinition& d = Work.ColumnDefinerWorkArray[size_t(std::max(field, 0))];
        // Only field 21 and the free fields can be renamed. For them the box shows the user's
        // name, while the list keeps the catalogue caption by which the entry is recognised.
        const bool named = field == 21 || text.contains(T("Champ libre N°"));
        Text2->setEnabled(named);
        Text2->setText(named ? d.name : text);
        const bool free = field >= FirstFreeMinuteField;
        Text3->setEnabled(free);
        Text3->setText(free ? d.formula : QStringLiteral("N/A"));
        const bool choosable = field >= 0 && MinuteFieldCatalogue[size_t(field)].NumberFormatChoosable;
        Combo1->setEnabled(choosable);
        // A format that is not choosable, or not in the list, appears as the first item. This
        // changes the display alone: Work keeps its stored format until the user picks another.
        const int format = choosable ? Combo1->findText(d.numberFormat, Qt::MatchFixedString) : 0;
        Combo1->setCurrentIndex(std::max(format, 0));
        Text1->setText(MinuteLayout::MillimetresText(d.width));
        // Stored values 2 to 4 become indices 0 to 2; other values show as the first alignment
        // without being altered in Work.
        Combo2->setCurrentIndex(d.alignment >= 2 && d.alignment <= 4 ? d.alignment - 2 : 0);
        Combo2->setEnabled(field != 6 && field != 7 && field != 13);
        // Kept so that Frame1_Click can open the colour dialog on the current colour.
        columnColour_ = d.backColor;
        PaintSwatch(Frame1, columnColour_);
    } else if (kind == MinuteShownList::EntryKind::Heading) {
        EnableEditors(false);
        Combo1->setCurrentIndex(0);
        Combo2->setCurrentIndex(0);
        for (QLineEdit* box : {Text2, Text1, Text3})
            box->setText(QStringLiteral("N/A"));
    } else {
        // Everything is locked first, then what a sub-column permits is opened again one by one.
        // This also disables the hide button, since a sub-column is hidden through "Masquer" and a
        // whole block is put back in line.
        EnableEditors(false);
        property_->setEnabled(true);
        Text1->setEnabled(true);
        Text1->setText(QStringLiteral("0"));
        labels_[2]->setEnabled(true);
        labels_[3]->setEnabled(true);
        labels_[4]->setEnabled(true);
        Frame1->setEnabled(true);
        Text2->setEnabled(false);
        Text2->setText(text.trimmed());
        Combo2->setEnabled(false);
        Text3->setText(QStringLiteral("N/A"));
        const int16_t block = MinuteShownList::BlockKind(text);
        const int sub = std::max(MinuteShownList::SubColumnOf(text), 0);
        const int row = std::max(Work.RowOfKind(block), 0);
        // Kind codes under 100 are supplies, with four sub-columns; the others are labour, with
        // three, hence the cap at index 2.
        const SubColumnRule& rule = block < 100 ? kSupplyRules[sub] : kLabourRules[std::min(sub, 2)];
        Combo2->setCurrentIndex(rule.alignment);
        Combo1->setEnabled(rule.format != nullptr);
        if (rule.format) {
            const QString stored = Work.RETURNDisplayInRowsFormatWorkArray(row, sub);
            // A blank stored format shows the rule's default. It is not written to Work, so the
            // row stays blank until a format is chosen.
            const QString shown = stored.trimmed().isEmpty() ? QString::fromLatin1(rule.format) : stored;
            Combo1->setCurrentIndex(std::max(Combo1->findText(shown, Qt::MatchFixedString), 0));
        } else {
            Combo1->setCurrentIndex(0);
        }
        SSCheck1->setEnabled(rule.widthBack != nullptr);
        // Remembered for SSCheck1_Click, which puts this width back when the box is unticked.
        defaultWidthText_ = rule.widthBack ? QString::fromLatin1(rule.widthBack) : QString();
        const QString mm = MinuteLayout::MillimetresText(Work.RETURNDisplayInRowsWidthWorkArray(row, sub));
        Text1->setText(mm);
        columnColour_ = Work.RETURNDisplayInRowsBackWorkArray(row, sub);
        PaintSwatch(Frame1, columnColour_);
        // A width of 0 is how a hidden sub-column is stored; there is no separate flag. The width
        // box is locked then, and unticking "Masquer" is the way to open it again. Setting the
        // tick here does not run SSCheck1_Click, which answers to the user's clicks.
        if (mm == QLatin1String("0")) {
            SSCheck1->setChecked(true);
            Text1->setEnabled(false);
            labels_[2]->setEnabled(false);
            labels_[3]->setEnabled(false);
        }
    }
    // A heading and the sub-columns under it give the same block, so any of them can be selected
    // to put the kind back in line. 0 means a plain column.
    selectedBlockKind_ = kind == MinuteShownList::EntryKind::Column ? int16_t(0) : MinuteShownList::BlockKind(text);
    Command1[5]->setEnabled(selectedBlockKind_ != 0);
    Work.PackRows();
    selecting_ = false;
}

// Stores the chosen format in the field of a column or in the row and sub-column of a block. A
// heading carries no format.
void MinutesAttrib::Combo1_Click() {
    const int index = SelectedShown();
    if (filling_ || selecting_ || index < 0)
        return;
    const QString text = entries_[size_t(index)].text;
    switch (MinuteShownList::KindOf(text)) {
    case MinuteShownList::EntryKind::Column:
        if (const int field = MinuteShownList::FieldOfCaption(text); field >= 0)
            Work.ColumnDefinerWorkArray[size_t(field)].numberFormat = Combo1->currentText();
        break;
    case MinuteShownList::EntryKind::SubColumn:
        if (const int row = Work.RowOfKind(MinuteShownList::BlockKind(text)); row >= 0) {
            const int sub = std::max(MinuteShownList::SubColumnOf(text), 0);
            if (Work.RETURNDisplayInRowsFormatWorkArray(row, sub) != Combo1->currentText())
                Work.ASSIGNDisplayInRowsFormatWorkArray(row, sub, Combo1->currentText());
        }
        break;
    case MinuteShownList::EntryKind::Heading:
        break;
    }
}

// Alignment belongs to plain columns; the block entries take theirs from the rules. The second
// item, index 1, is stored as 3.
void MinutesAttrib::Combo2_Click() {
    const int index = SelectedShown();
    if (filling_ || selecting_ || index < 0)
        return;
    if (const int field = MinuteShownList::FieldOfCaption(entries_[size_t(index)].text);
        field >= 0 && MinuteShownList::KindOf(entries_[size_t(index)].text) == MinuteShownList::EntryKind::Column)
        Work.ColumnDefinerWorkArray[size_t(field)].alignment = int16_t(Combo2->currentIndex() >= 0 ? Combo2->currentIndex() + 2 : 1);
}

// Stores the width typed in millimetres as twips: 35 becomes 1984. The focus test separates typing
// from the values ShowEntry and Form_Load put in the box, since both raise the same signal.
void MinutesAttrib::Text1_Change() {
    const int index = SelectedShown();
    if (!widthHasFocus_ || filling_ || selecting_ || index < 0)
        return;
    const int32_t twips = MinuteLayout::TwipsFromMillimetres(basic::Val(Text1->text()));
    const QString text = entries_[size_t(index)].text;
    if (MinuteShownList::KindOf(text) == MinuteShownList::EntryKind::Column) {
        // An empty box or a 0 reads as 0 twips and is raised to 250, so a column cannot vanish by
        // its width; hiding it goes through its position.
        if (const int field = MinuteShownList::FieldOfCaption(text); field >= 0)
            Work.ColumnDefinerWorkArray[size_t(field)].width = std::max(twips, kMinimumWidth);
        return;
    }
    const int row = Work.RowOfKind(MinuteShownList::BlockKind(text));
    const int sub = MinuteShownList::SubColumnOf(text);
    // 5 mm is what the box reads while it is being typed into, never a width asked for.
    if (row < 0 || sub < 0 || twips == 283)
        return;
    // The first sub-column has the same floor as a column, while the others may go to 0 and so be
    // hidden. The cap is there because the width is held in 16 bits: 999 mm would be about 56636
    // twips and is stored as 32767.
    const int16_t width = int16_t(std::min(sub == 0 ? std::max(twips, kMinimumWidth) : twips, 32767));
    if (Work.RETURNDisplayInRowsWidthWorkArray(row, sub) != width)
        Work.ASSIGNDisplayInRowsWidthWorkArray(row, sub, width);
}

void MinutesAttrib::SSCheck1_Click() {
    if (selecting_)
        return;
    const bool hide = SSCheck1->isChecked();
    Text1->setEnabled(!hide);
    labels_[2]->setEnabled(!hide);
    labels_[3]->setEnabled(!hide);
    const bool had = widthHasFocus_;
    // Pretends the box has the focus so that the setText below passes the test in Text1_Change and
    // the width is really stored. The former value is restored at once, or later fillings would be
    // taken for typing.
    widthHasFocus_ = true;
    Text1->setText(hide ? QStringLiteral("0") : defaultWidthText_);
    widthHasFocus_ = had;
    if (!hide)
        Text1->setCursorPosition(int(Text1->text().size()));
    Wendrix::WaitSeconds(0.2f);
    ListView2->setFocus();
}

// Asks for a new name for field 21 or a free field and stores it unless a shown column already
// bears it.
void MinutesAttrib::Text2_Click() {
    const int index = SelectedShown();
    if (!Text2->isEnabled() || index < 0)
        return;
    const QString text = entries_[size_t(index)].text;
    // A free field's number is in the last two characters of its caption: one ending in 07 gives
    // 35 + 7 = 42. Text without digits there reads as 0, and the range test below refuses results
    // outside the free fields.
    const int field = MinuteShownList::FieldOfCaption(text) == 21 ? 21 : 35 + int(basic::Val(text.right(2)));
    if (field != 21 && (field < FirstFreeMinuteField || field >= MinuteFieldCount))
        return;
    ColumnDefinition& d = Work.ColumnDefinerWorkArray[size_t(field)];
    const QPoint corner = frameGeometry().topLeft();
    // The input box is placed relative to the dialog in twips, at 15 per pixel: a dialog 100
    // pixels from the left gives 100 * 15 + 4500 = 6000.
    QString answer = ui::InputBox(
        T("Entrez le nom que vous souhaitez donner à la colonne spécifique (Poids, Volume, etc...) : "),
        T("Nom de la colonne"), d.name, corner.x() * 15 + 4500, corner.y() * 15 + 1000);
    answer = answer.trimmed().left(kMaxTitle);
    // An empty answer is no name, so the old one stays.
    if (answer.isEmpty() || answer == d.name)
        return;
    // Names are compared without regard to case or outer spaces, and just with columns whose
    // position is above 0, so the name of a hidden column can be reused. The first clash ends the
    // method with the old name kept.
    for (int j = 0; j < MinuteFieldCount; ++j) {
        const ColumnDefinition& other = Work.ColumnDefinerWorkArray[size_t(j)];
        if (j == field || other.position <= 0 || other.name.trimmed().compare(answer, Qt::CaseInsensitive) != 0)
            continue;
        const QString message =
            j < FirstFreeMinuteField
                ? T("Le texte ") + answer + T(" est déjà employé pour nommer un champ !")
                : T("Le texte ") + answer + T(" est déjà employé pour nommer le champ N°") +
                      QStringLiteral("%1").arg(j - 35, 2, 10, QLatin1Char('0')) + QStringLiteral(" !");
        ui::MsgBox(message, ui::vbExclamation, T("Nom existant"));
        ListView2->setFocus();
        return;
    }
    d.name = answer;
    Text2->setText(answer);
}

// Opens the formula editor on a free field. DialogText8 carries the exchange both ways: the
// two-digit field number going in, and an empty text coming back when the formula is to be stored.
// Its former content is put back on each path that has changed it.
void MinutesAttrib::Text3_Click() {
    const int index = SelectedShown();
    if (!Text3->isEnabled() || index < 0)
        return;
    // The editor receives this dialog, so Work must first hold the current order, colour and font.
    CollectWorkSettings();
    const QString saved = DialogText8;
    const int number = int(basic::Val(entries_[size_t(index)].text.right(2)));
    if (number < 1 || number > 60 || MinuteShownList::KindOf(entries_[size_t(index)].text) != MinuteShownList::EntryKind::Column) {
        Beep();
        DialogText8 = saved;
        return;
    }
    DialogText8 = QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
    {
        FormulaEditor editor(*this, store_);
        ui::ShowModal(editor, *this);
    }
    if (DialogText8.isEmpty()) {
        // The result is read from the Text3 box. It is cut to 80 characters after a message, and
        // the box is corrected too so that it agrees with what is stored.
        QString formula = Text3->text();
        if (formula.size() > kMaxFormula) {
            ui::MsgBox(T("La formule fait plus de 80 caractères !"), ui::vbExclamation, T("Formule trop longue"));
            formula = formula.left(kMaxFormula);
            Text3->setText(formula);
        }
        Work.ColumnDefinerWorkArray[size_t(35 + number)].formula = formula;
    }
    DialogText8 = saved;
    ListView2->setFocus();
}

// Chooses the background of the selected column or sub-column. For a heading, whose sub-column is
// -1, nothing is stored.
void MinutesAttrib::Frame1_Click() {
    const int index = SelectedShown();
    if (!ready_ || index < 0)
        return;
    ui::CommonDialog dialog(this);
    dialog.Color = uint32_t(columnColour_);
    dialog.Flags = ui::cdlCCRGBInit;
    // A colour of 0 is treated as no choice, as is a dialog that was dismissed.
    if (dialog.ShowColor() && dialog.Color != 0) {
        const int32_t colour = int32_t(dialog.Color);
        const QString text = entries_[size_t(index)].text;
        if (MinuteShownList::KindOf(text) == MinuteShownList::EntryKind::Column) {
            if (const int field = MinuteShownList::FieldOfCaption(text); field >= 0)
                Work.ColumnDefinerWorkArray[size_t(field)].backColor = colour;
        } else if (const int row = Work.RowOfKind(MinuteShownList::BlockKind(text)); row >= 0) {
            const int sub = MinuteShownList::SubColumnOf(text);
            if (sub >= 0 && Work.RETURNDisplayInRowsBackWorkArray(row, sub) != colour)
                Work.ASSIGNDisplayInRowsBackWorkArray(row, sub, colour);
        }
    }
    // The swatch is not painted here: when the list takes the focus the entry is shown again,
    // which reads the new colour from Work.
    ListView2->setFocus();
}

void MinutesAttrib::Frame2_Click() {
    if (!ready_)
        return;
    ui::CommonDialog dialog(this);
    dialog.Color = uint32_t(zoneColour_);
    dialog.Flags = ui::cdlCCRGBInit;
    if (!dialog.ShowColor())
        return;
    // The same rule on 0 as for a column's colour. The copy and Work are both set so that they
    // agree without waiting for CollectWorkSettings.
    if (dialog.Color != 0) {
        zoneColour_ = int32_t(dialog.Color);
        Work.MinuteExtendColorWork = zoneColour_;
        PaintSwatch(Frame2, zoneColour_);
    }
    ListView2->setFocus();
}

// Enables one of the two display buttons according to the kind's present status: a kind shown in
// columns can go back in line, and one in line can become a block. With no kind selected both are
// disabled.
void MinutesAttrib::TypeList_ItemClick(int list) {
    if (lastList_ != list)
        FocusList(list);
    ui::ListView* l = list == 3 ? ListView3 : ListView4;
    const int item = l->SelectedItem();
    const bool column = item > 0 && l->Text(item, 2) == T("Colonne");
    Command1[5]->setEnabled(item > 0 && column);
    Command1[6]->setEnabled(item > 0 && !column);
}

// Answers the seven buttons by index. The cases that change positions or blocks alter Work first
// and then refill the lists from it, since the lists hold no state of their own.
void MinutesAttrib::Command1_Click(int index) {
    switch (index) {
    case 0: { // show a hidden column
        if (ListView1->Count() == 0) {
            Command1[0]->setEnabled(false);
            Beep();
            return;
        }
        // With nothing selected the first hidden field is taken; the list is known not to be empty
        // here.
        const int item = std::max(ListView1->SelectedItem(), 1);
        const int field = hiddenFields_[size_t(item - 1)];
        if (!remarkConsidered_) {
            // Set by the first column shown, slow or not, so the remark can appear at most once in
            // the life of the dialog.
            remarkConsidered_ = true;
            if (std::find(std::begin(kSlowColumns), std::end(kSlowColumns), field) != std::end(kSlowColumns))
                ui::MsgBox(T("Le fait d'afficher dans les minutes les PV, les coeffs de vente ou le PV forcé engendre "
                             "des temps de recalcul sensiblement plus longs !"),
                           ui::vbInformation, T("Remarque"));
        }
        const MinuteFieldTemplate& c = MinuteFieldCatalogue[size_t(field)];
        ColumnDefinition& d = Work.ColumnDefinerWorkArray[size_t(field)];
        // The column restarts from the catalogue, so a name, width or formula it had before being
        // hidden is gone. Its position is one past the number of entries, beyond every position in
        // use: with 12 entries it gets 13.
        d = {c.Caption, int16_t(entries_.size() + 1), c.HAlign, c.NumberFormat, c.Width,
             c.WhiteBackground ? 16777215 : 12640511, QString()};
        FillAvailableFields();
        RebuildShownList();
        ListView2->SetSelectedItem(ListView2->Count());
        ListView2->setFocus();
        FocusList(2);
        ShowEntry(ListView2->Count() - 1);
        return;
    }
    case 1: { // hide a shown column
        const int item = SelectedShown();
        if (entries_.empty() || item < 0) {
            Beep();
            return;
        }
        const MinuteShownList::Entry& e = entries_[size_t(item)];
        const int field = MinuteShownList::FieldOfCaption(e.text);
        // Description and Quantity must stay shown, and the entries of a block are not hidden
        // singly here; in those cases the focus simply returns to the list.
        if (e.red || e.kind != MinuteShownList::EntryKind::Column || field < 0) {
            ListView2->setFocus();
            return;
        }
        Work.ColumnDefinerWorkArray[size_t(field)].position = 0;
        FillAvailableFields();
        RebuildShownList();
        for (int i = 1; i <= ListView1->Count(); ++i)
            if (ListView1->Text(i) == e.text) {
                ListView1->SetSelectedItem(i);
                break;
            }
        ListView1->setFocus();
        FocusList(1);
        return;
    }
    case 2:
        reject();
        return;
    case 3:
        SetNeedToSaveAndValidate();
        return;
    case 4: { // the catalogue's layout again
        if (ui::MsgBox(T("Etes vous sûr de vouloir rétablir les valeurs par défaut pour l'ensemble des colonnes ?"),
                       ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QString()) == ui::vbYes) {
            // Every field is reset, hidden ones included, to the catalogue's own position, so the
            // user's names and formulas are lost along with the order.
            for (int j = 0; j < MinuteFieldCount; ++j) {
                const MinuteFieldTemplate& c = MinuteFieldCatalogue[size_t(j)];
                Work.ColumnDefinerWorkArray[size_t(j)] = {c.Caption, c.PositionOfField, c.HAlign, c.NumberFormat,
                                                          c.Width, c.WhiteBackground ? 16777215 : 12640511, QString()};
            }
            Work.ClearRowsWorkArrays();
            // Work and the dialog's copy are set together; otherwise CollectWorkSettings would
            // bring the former colour back.
            Work.MinuteExtendColorWork = zoneColour_ = 12640511;
            Work.MinuteFontNameWork = QStringLiteral("Arial");
            Work.MinuteFontSizeWork = 8;
            PaintSwatch(Frame2, zoneColour_);
            if (const int i = Combo4->findText(QStringLiteral("Arial"), Qt::MatchFixedString); i >= 0)
                Combo4->setCurrentIndex(i);
            Combo3->setCurrentText(QStringLiteral("8"));
            FillTypeLists();
        }
        // The lists are refilled whatever the answer was; after a refusal they show the same Work
        // again.
        FillAvailableFields();
        RebuildShownList();
        ListView1->setFocus();
        FocusList(1);
        return;
    }
    case 5: { // a kind in line again
        int16_t kind = 0;
        // The kind comes from the block selected in the shown list when that list was the last in
        // use, otherwise from the kind list last visited. selectedBlockKind_ alone would not do,
        // because it keeps its value after the user moves to another list.
        const bool fromShown = lastList_ == 2 && selectedBlockKind_ != 0;
        if (fromShown) {
            kind = selectedBlockKind_;
        } else {
            ui::ListView* l = lastTypeList_ == 3 ? ListView3 : ListView4;
            const int item = l->SelectedItem();
            if (item <= 0)
                return;
            kind = int16_t(lastTypeList_ == 3 ? item : item + 100);
            l->SetText(item, 2, T("Ligne"));
        }
        // Zeroing the row's values and its four sub-columns is what releases it. The four are
        // cleared for labour too, so nothing of the old block remains in the unused one.
        if (const int row = Work.RowOfKind(kind); row >= 0) {
            for (int v = 0; v < 3; ++v)
                Work.ASSIGNDisplayInRowsWorkArray(row, v, 0);
            for (int k = 0; k < 4; ++k) {
                Work.ASSIGNDisplayInRowsBackWorkArray(row, k, 0);
                Work.ASSIGNDisplayInRowsWidthWorkArray(row, k, 0);
                Work.ASSIGNDisplayInRowsFormatWorkArray(row, k, QString());
            }
        }
        RebuildShownList();
        if (fromShown) {
            // The status text was not changed in this case, so the kind lists are filled again and
            // the kind is selected in its own list: kind 105 is row 5 of list 4.
            FillTypeLists();
            const int list = kind < 100 ? 3 : 4;
            ui::ListView* l = list == 3 ? ListView3 : ListView4;
            l->SetSelectedItem(kind < 100 ? kind : kind - 100);
            l->setFocus();
            FocusList(list);
        }
        return;
    }
    case 6: { // a kind as a block of columns
        ui::ListView* l = lastTypeList_ == 3 ? ListView3 : ListView4;
        const int item = l->SelectedItem();
        if (item <= 0)
            return;
        const int16_t kind = int16_t(lastTypeList_ == 3 ? item : item + 100);
        l->SetText(item, 2, T("Colonne"));
        // A kind that already has a row is not added again. When AddKindRow refuses, the status
        // written just above is put back, so the list goes on matching Work, and the user is told
        // of the limit.
        if (Work.RowOfKind(kind) < 0 && !Work.AddKindRow(kind)) {
            l->SetText(item, 2, T("Ligne"));
            ui::MsgBox(T("Il est impossible d'afficher en colonne plus de 10 types !"), ui::vbExclamation, QString());
            l->SetSelectedItem(item);
            l->setFocus();
            return;
        }
        RebuildShownList();
        ListView2->SetSelectedItem(ListView2->Count());
        ListView2->setFocus();
        FocusList(2);
        return;
    }
    default:
        return;
    }
}

// Collection comes first, as Work does not follow the list order or the font until then. For a
// nomenclature the rows of kinds were cleared at loading, so the store is told not to take them.
void MinutesAttrib::SetNeedToSaveAndValidate() {
    CollectWorkSettings();
    store_.ValidateLayout(Work, WereFromNoms == 0);
    accept();
}

// Opens the formula editor in its preview role, which DialogText8 selects with "PREVIEW" in place
// of a field number. The answer "VALIDATED" means Work has to be shown afresh; with another answer
// the controls stay as they are. The former text is restored at the end.
void MinutesAttrib::Command2_Click() {
    CollectWorkSettings();
    const QString saved = DialogText8;
    DialogText8 = QStringLiteral("PREVIEW");
    {
        FormulaEditor editor(*this, store_);
        ui::ShowModal(editor, *this);
    }
    if (DialogText8 == QLatin1String("VALIDATED")) {
        // Rebuilt as after a drop, the entry selected before selected again.
        const int selected = SelectedShown();
        drag_.text = selected >= 0 ? entries_[size_t(selected)].text.trimmed().toUpper() : QString();
        Timer1_Timer();
        // The controls are read again from Work, or the next CollectWorkSettings would write the
        // former zone colour over the new one.
        ShowWorkAttributes();
        FillAvailableFields();
        FillTypeLists();
    } else {
        ListView2->setFocus();
    }
    DialogText8 = saved;
}

// Reached by the cancel button, the Escape key and the close box. "CANCELED" in DialogText1 is the
// answer left to the opener, and the close box gives it if the store says so.
void MinutesAttrib::reject() {
    if (!closingByBox_ || store_.CloseBoxCancels())
        DialogText1 = QStringLiteral("CANCELED");
    // Stopped so that a rebuild still waiting does not run on a dialog that has been closed.
    Timer1.SetEnabled(false);
    QDialog::reject();
}

void MinutesAttrib::closeEvent(QCloseEvent* event) {
    // QDialog's handler calls reject() on a visible dialog, so the flag must be up during that
    // call and down afterwards; a later cancel by button would otherwise be taken for the close
    // box.
    closingByBox_ = true;
    QDialog::closeEvent(event);
    closingByBox_ = false;
}

// Serves three uses: tracking the focus and filtering the keys of the width box, opening the name
// and formula dialogs, and passing mouse events to the drag handling.
bool MinutesAttrib::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1) {
        if (event->type() == QEvent::FocusIn)
            widthHasFocus_ = true;
        else if (event->type() == QEvent::FocusOut)
            widthHasFocus_ = false;
        else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Widths are whole millimetres, so a sign or a decimal point is refused with a beep.
            // Keys that carry no text, such as the arrows, pass through.
            if (!text.isEmpty() && !text[0].isDigit() && key->key() != Qt::Key_Backspace && key->key() != Qt::Key_Tab) {
                Beep();
                return true;
            }
        }
    } else if ((watched == Text2 || watched == Text3) && event->type() == QEvent::MouseButtonRelease) {
        // Text2_Click and Text3_Click test for themselves whether their box is enabled, so a click
        // that does not apply to the entry has no effect.
        if (watched == Text2)
            Text2_Click();
        else
            Text3_Click();
        return true;
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove) {
        return ListDragEvent(watched, event);
    }
    return QDialog::eventFilter(watched, event);
}
