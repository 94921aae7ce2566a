/*
 * Implements the pages of the cell format dialog, each an editor for one group of attributes. A
 * page reads the current format from the workbook in its constructor and keeps it as the starting
 * state. Apply() later compares the fields with that state and writes only when something differs,
 * so confirming an untouched page does not spread the format it read over the rest of the
 * selection. The border page is the exception: it starts with every side unchanged and writes the
 * sides for which a style was chosen.
 */
#include "platform/ui/sheetcontrol/dialogs/FormatPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <cmath>

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/metrics/Fonts.h"
#include "platform/ui/sheetcontrol/dialogs/ColorButton.h"

namespace ui {

namespace {

// Clamps the start index into the list, so a value outside it, such as -1 from an attribute of 0
// less one, shows the first item. The list must not be empty, or the clamp has no valid range.
QComboBox* Combo(const QStringList& items, int current, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    c->setCurrentIndex(std::clamp(current, 0, int(items.size()) - 1));
    return c;
}

QCheckBox* Check(const QString& text, bool on, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setChecked(on);
    return c;
}

} // namespace

// ---- number ----------------------------------------------------------------------------------

QStringList NumberPage::Presets() {
    return {QStringLiteral("General"),
            QStringLiteral("0"),
            QStringLiteral("0.00"),
            QStringLiteral("0.000"),
            QStringLiteral("0.0000"),
            QStringLiteral("#,##0"),
            QStringLiteral("#,##0.00"),
            QStringLiteral("#,##0.000"),
            QStringLiteral("# ##0.00;# ##0.00;0"),
            sheet::CurrencyFormatCode(),
            QStringLiteral("0%"),
            QStringLiteral("0.00%"),
            QStringLiteral("dd/mm/yyyy"),
            QStringLiteral("dd/mm/yy hh:mm:ss"),
            QStringLiteral("dd/mmmm/yyyy"),
            QStringLiteral("hh:mm:ss"),
            QStringLiteral("# ?/?"),
            QStringLiteral("@")};
}

NumberPage::NumberPage(const sheet::Workbook& book, QWidget* parent) : QWidget(parent) {
    initial_ = book.Formats().NumberFormat();
    // The sample is made from the active cell's value, whatever else is selected.
    value_ = book.ValueSRC(0, book.Row(), book.Col());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Formats :"), this));
    Codes = new QListWidget(this);
    Codes->setObjectName(QStringLiteral("Codes"));
    Codes->addItems(Presets());
    layout->addWidget(Codes, 1);
    layout->addWidget(new QLabel(QStringLiteral("Code :"), this));
    Code = new QLineEdit(initial_, this);
    Code->setObjectName(QStringLiteral("Code"));
    layout->addWidget(Code);
    Sample = new QLabel(this);
    Sample->setObjectName(QStringLiteral("Sample"));
    layout->addWidget(Sample);
    // Choosing a preset only fills the code field, and the field's own signal then refreshes the
    // sample. Typed and chosen codes so take the same path.
    connect(Codes, &QListWidget::currentTextChanged, Code, &QLineEdit::setText);
    connect(Code, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    // The code field got its text before the signal was connected, so the first sample must be
    // asked for here.
    UpdateSample();
}

// Runs at each keystroke, when a half-typed code is normal, so a refusal becomes label text and
// not a message box. The dialog checks the code again before it applies anything.
void NumberPage::UpdateSample() {
    try {
        sheet::CheckNumberFormat(Code->text());
        Sample->setText(QStringLiteral("Exemple : ") + sheet::FormatValue(value_, Code->text()));
    } catch (const std::exception&) {
        Sample->setText(QStringLiteral("Exemple : (format incorrect)"));
    }
}

void NumberPage::Apply(sheet::Workbook& book) const {
    if (Code->text() != initial_)
        book.Formats().SetNumberFormat(Code->text());
}

// ---- alignment -------------------------------------------------------------------------------

AlignmentPage::AlignmentPage(const sheet::Workbook& book, QWidget* parent) : QWidget(parent) {
    initial_ = book.Formats().GetAlignment();
    const sheet::Range sel = book.Selections().Selection().front();
    // Counts as merged only when the first selected range is exactly a merged one: with A1:B1
    // merged, selecting A1:C1 leaves the box unchecked.
    for (const sheet::Range& m : book.Layout().Merges())
        merged_ = merged_ || m == sel;
    auto* form = new QFormLayout(this);
    // Horizontal and vertical values count from 1 and the list positions from 0, hence the "- 1";
    // orientation counts from 0 and is used as it is. The order of the items is therefore part of
    // the mapping.
    Horizontal = Combo({QStringLiteral("Standard"), QStringLiteral("Gauche"), QStringLiteral("Centré"),
                        QStringLiteral("Droite"), QStringLiteral("Recopié"), QStringLiteral("Justifié"),
                        QStringLiteral("Centré sur plusieurs colonnes")},
                       initial_.horizontal - 1, this);
    Vertical = Combo({QStringLiteral("Haut"), QStringLiteral("Centré"), QStringLiteral("Bas")},
                     initial_.vertical - 1, this);
    Orientation = Combo({QStringLiteral("Horizontale"), QStringLiteral("Verticale"),
                         QStringLiteral("Vers le haut"), QStringLiteral("Vers le bas")},
                        initial_.orientation, this);
    Wrap = Check(QStringLiteral("Renvoi à la ligne automatique"), initial_.wrap, this);
    Merge = Check(QStringLiteral("Fusionner les cellules"), merged_, this);
    form->addRow(QStringLiteral("Horizontal :"), Horizontal);
    form->addRow(QStringLiteral("Vertical :"), Vertical);
    form->addRow(QStringLiteral("Orientation :"), Orientation);
    form->addRow(Wrap);
    form->addRow(Merge);
}

void AlignmentPage::Apply(sheet::Workbook& book) const {
    // Undoes the shift made in the constructor: "Centré" at position 2 is horizontal value 3.
    const int h = Horizontal->currentIndex() + 1, v = Vertical->currentIndex() + 1;
    const int o = Orientation->currentIndex();
    const bool w = Wrap->isChecked();
    // Attributes the user did not touch are passed as -1 instead of the value read at the start.
    // If only the wrapping is turned on, the call is SetAlignment(-1, 1, -1, -1).
    if (h != initial_.horizontal || v != initial_.vertical || o != initial_.orientation || w != initial_.wrap)
        book.Formats().SetAlignment(h != initial_.horizontal ? h : -1, w != initial_.wrap ? int(w) : -1,
                                    v != initial_.vertical ? v : -1, o != initial_.orientation ? o : -1);
    // Merging is handled apart from the alignment and concerns the first selected range only, the
    // same one the constructor compared.
    if (Merge->isChecked() != merged_) {
        const sheet::Range sel = book.Selections().Selection().front();
        if (Merge->isChecked())
            book.Layout().MergeCells(sel);
        else
            book.Layout().UnmergeCells(sel);
    }
}

// ---- font ------------------------------------------------------------------------------------

FontPage::FontPage(const sheet::Workbook& book, QWidget* parent) : QWidget(parent) {
    initial_ = book.Formats().GetFont();
    // Keeps the name actually shown, default included. Comparing with the empty stored name
    // instead would make Apply() write the default font as if the user had chosen it.
    initialName_ = initial_.name.isEmpty() ? book.Formats().DefaultFontName() : initial_.name;
    auto* form = new QFormLayout(this);
    Name = new QComboBox(this);
    // An editable box can show a font that is not in the list of screen fonts, and lets the user
    // type one.
    Name->setEditable(true);
    Name->addItems(ScreenFonts());
    Name->setCurrentText(initialName_);
    Size = new QDoubleSpinBox(this);
    Size->setRange(1, 409);
    // Sizes are stored in twentieths of a point, steps of 0.05, so two decimals show each of them
    // exactly.
    Size->setDecimals(2);
    // A stored size of 0 means none is set and shows the default; 210 shows as 10.5.
    Size->setValue((initial_.size20 ? initial_.size20 : book.Formats().DefaultFontSize20()) / 20.0);
    Bold = Check(QStringLiteral("Gras"), initial_.bold, this);
    Italic = Check(QStringLiteral("Italique"), initial_.italic, this);
    Underline = Check(QStringLiteral("Souligné"), initial_.underline, this);
    Strikeout = Check(QStringLiteral("Barré"), initial_.strikeout, this);
    Outline = Check(QStringLiteral("Contour"), initial_.outline, this);
    Shadow = Check(QStringLiteral("Ombré"), initial_.shadow, this);
    Color = new ColorButton(initial_.color.value, this);
    form->addRow(QStringLiteral("Police :"), Name);
    form->addRow(QStringLiteral("Taille :"), Size);
    for (QCheckBox* c : {Bold, Italic, Underline, Strikeout, Outline, Shadow})
        form->addRow(c);
    form->addRow(QStringLiteral("Couleur :"), Color);
}

void FontPage::Apply(sheet::Workbook& book) const {
    // Starts with no field set; only the fields that differ from the starting state are filled in
    // below, and `any` records whether there is one.
    sheet::FontChange change;
    bool any = false;
    // Sets the optional to the new state, which may be false: unticking bold is a change to be
    // written, unlike a field left empty.
    auto flag = [&](std::optional<bool>& field, QCheckBox* box, bool was) {
        if (box->isChecked() != was) {
            field = box->isChecked();
            any = true;
        }
    };
    const QString name = Name->currentText().trimmed();
    // An emptied name field counts as no change rather than as a font without a name.
    if (!name.isEmpty() && name != initialName_) {
        change.name = name;
        any = true;
    }
    // Back to twentieths, rounded so that a floating-point remainder cannot lower the result:
    // 10.55 gives 211, and a typed 10.53 gives 210.6 and so 211.
    const int size20 = int(std::lround(Size->value() * 20));
    // Falls back to the default as the constructor does, so an untouched default size compares
    // equal and is not written.
    const int wasSize = initial_.size20 ? initial_.size20 : book.Formats().DefaultFontSize20();
    if (size20 != wasSize) {
        change.size20 = size20;
        any = true;
    }
    flag(change.bold, Bold, initial_.bold);
    flag(change.italic, Italic, initial_.italic);
    flag(change.underline, Underline, initial_.underline);
    flag(change.strikeout, Strikeout, initial_.strikeout);
    flag(change.outline, Outline, initial_.outline);
    flag(change.shadow, Shadow, initial_.shadow);
    if (Color->Value() != initial_.color.value) {
        change.color = Color->Value();
        any = true;
    }
    if (any)
        book.Formats().SetFont(change);
}

// ---- border ----------------------------------------------------------------------------------

QStringList BorderPage::StyleNames() {
    // The position less one is the style number that Apply() passes on, so "(inchangé)" must stay
    // first and "Aucune" second.
    return {QStringLiteral("(inchangé)"), QStringLiteral("Aucune"), QStringLiteral("Fine"),
            QStringLiteral("Moyenne"),    QStringLiteral("Tirets"), QStringLiteral("Pointillés"),
            QStringLiteral("Épaisse"),    QStringLiteral("Double"), QStringLiteral("Très fine")};
}

BorderPage::BorderPage(const sheet::Workbook& book, QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    const QStringList styles = StyleNames();
    // Adds one row per side, always starting on "(inchangé)": the borders already there are not
    // shown.
    auto side = [&](const QString& label) {
        QComboBox* c = Combo(styles, 0, this);
        form->addRow(label, c);
        return c;
    };
    Outline = side(QStringLiteral("Contour :"));
    Left = side(QStringLiteral("Gauche :"));
    Right = side(QStringLiteral("Droite :"));
    Top = side(QStringLiteral("Haut :"));
    Bottom = side(QStringLiteral("Bas :"));
    InsideVertical = side(QStringLiteral("Intérieur vertical :"));
    InsideHorizontal = side(QStringLiteral("Intérieur horizontal :"));
    // One colour serves all sides, and the bottom border supplies its starting value.
    Color = new ColorButton(book.Formats().GetBorder(sheet::kBottom).color.value, this);
    form->addRow(QStringLiteral("Couleur :"), Color);
}

void BorderPage::Apply(sheet::Workbook& book) const {
    sheet::BorderChange change;
    bool any = false;
    // Turns a list position into a style and notes whether any side was chosen: "(inchangé)" at 0
    // gives -1, "Aucune" gives 0 and "Fine" gives 1. Choosing "Aucune" therefore counts as a
    // change, since it removes a line.
    auto style = [&](QComboBox* c) {
        any = any || c->currentIndex() > 0;
        return c->currentIndex() - 1;
    };
    change.outline = style(Outline);
    change.left = style(Left);
    change.right = style(Right);
    change.top = style(Top);
    change.bottom = style(Bottom);
    change.insideVertical = style(InsideVertical);
    change.insideHorizontal = style(InsideHorizontal);
    // A negative, automatic colour is written as 0, black.
    change.color = std::max(0, Color->Value());
    // The colour goes along with the chosen styles; changing it alone writes nothing.
    if (any)
        book.Formats().SetBorders(change);
}

// ---- pattern ---------------------------------------------------------------------------------

PatternPage::PatternPage(const sheet::Workbook& book, QWidget* parent) : QWidget(parent) {
    initial_ = book.Formats().GetPattern();
    // The colours are resolved once to the values the buttons show, so that Apply() compares like
    // with like.
    fg_ = book.Formats().Resolve(initial_.foreground);
    bg_ = book.Formats().Resolve(initial_.background);
    // Positions are the pattern numbers themselves: 0 none, 1 solid, then 2 to 18 by number, 19
    // items in all.
    QStringList names{QStringLiteral("Aucun"), QStringLiteral("Plein")};
    for (int p = 2; p <= 18; ++p)
        names << QStringLiteral("Motif %1").arg(p);
    auto* form = new QFormLayout(this);
    Pattern = Combo(names, initial_.pattern, this);
    Foreground = new ColorButton(fg_, this);
    Background = new ColorButton(bg_, this);
    form->addRow(QStringLiteral("Motif :"), Pattern);
    form->addRow(QStringLiteral("Premier plan :"), Foreground);
    form->addRow(QStringLiteral("Arrière-plan :"), Background);
    // Choosing a colour for a cell without fill means a solid fill of it.
    connect(Foreground, &ColorButton::ValueChanged, this, [this] {
        if (Pattern->currentIndex() == 0)
            Pattern->setCurrentIndex(1);
    });
}

void PatternPage::Apply(sheet::Workbook& book) const {
    // SetPattern takes the pattern and both colours together, so a change in one of them writes
    // all three.
    if (Pattern->currentIndex() != initial_.pattern || Foreground->Value() != fg_ ||
        Background->Value() != bg_)
        book.Formats().SetPattern(Pattern->currentIndex(), Foreground->Value(), Background->Value());
}

// ---- protection ------------------------------------------------------------------------------

ProtectionPage::ProtectionPage(const sheet::Workbook& book, QWidget* parent) : QWidget(parent) {
    // Fills both members, which set the boxes here and serve as the starting state in Apply().
    book.Formats().GetProtection(locked_, hidden_);
    auto* layout = new QVBoxLayout(this);
    Locked = Check(QStringLiteral("Verrouillée"), locked_, this);
    Hidden = Check(QStringLiteral("Masquée"), hidden_, this);
    layout->addWidget(Locked);
    layout->addWidget(Hidden);
    layout->addWidget(
        new QLabel(QStringLiteral("Ces attributs n'ont d'effet que lorsque la feuille est protégée."), this));
    layout->addStretch(1);
}

void ProtectionPage::Apply(sheet::Workbook& book) const {
    // Both attributes are written when either one differs, so the one left alone is set to the
    // state shown in its box.
    if (Locked->isChecked() != locked_ || Hidden->isChecked() != hidden_)
        book.Formats().SetProtection(Locked->isChecked(), Hidden->isChecked());
}

} // namespace ui
