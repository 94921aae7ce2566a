// The format bar of the calculation sheet window and the edit mode of its sheet: fonts, sizes,
// styles, alignments, number formats, borders and colours of the selection, and the bar's state
// following the active cell.
#include "bases/articles/WorkSheet.h"

#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

using namespace ListArtMatrixTables;

namespace {

// The horizontal alignment of each button: left, centre, right, centre across the selection.
constexpr std::array<int, 4> kAlignments = {2, 3, 4, 7};

// The button belongs to its Qt parent, which deletes it, so nothing here frees it. The object name
// is what lets a lookup by name find the button.
QToolButton* MakeButton(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // The whole bar fits the window's smallest width.
    b->setFixedSize(20, 20);
    return b;
}

QPushButton* MakePush(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setFlat(true);
    return b;
}

// The low byte of the colour is red, the next green and the third blue, the reverse of the #rrggbb
// order a style sheet reads. For example 0x0000FF gives red 255, green 0, blue 0 and so "#ff0000".
void ShowSwatch(QPushButton* swatch, int32_t windowsColour) {
    const QColor c(windowsColour & 0xFF, (windowsColour >> 8) & 0xFF, (windowsColour >> 16) & 0xFF);
    swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black;").arg(c.name()));
}

} // namespace

// Creates the controls from left to right and connects them last, because ConnectFormatBar
// dereferences all of them. The show methods take a non-null cboFont as the sign that the bar
// exists, so nothing may refresh the bar between the creation of that box and the end of this
// method.
void WorkSheet::BuildFormatBar() {
    auto* row = new QHBoxLayout(Picture1);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(1);
    cboFont = new QComboBox(Picture1);
    cboFont->setObjectName(QStringLiteral("cboFont"));
    cboFont->addItems(QFontDatabase::families());
    cboFont->setFixedWidth(110);
    row->addWidget(cboFont);
    cboSize = new QComboBox(Picture1);
    cboSize->setObjectName(QStringLiteral("cboSize"));
    cboSize->setEditable(true);
    for (const char* size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
        cboSize->addItem(QString::fromLatin1(size));
    cboSize->setFixedWidth(42);
    row->addWidget(cboSize);

    // The order is a contract: index 0 is bold, 1 italic and 2 underline, both in the click
    // handlers of ConnectFormatBar and in ShowFontStyleState. Reordering the rows here alone would
    // put the wrong letter on a style.
    const char* const faces[3][2] = {{"G", "Gras"}, {"I", "Italique"}, {"S", "Souligné"}};
    for (size_t i = 0; i < 3; ++i) {
        // The pressed image lies beneath the raised one, in the same place.
        auto* place = new QWidget(Picture1);
        auto* stack = new QHBoxLayout(place);
        stack->setContentsMargins(0, 0, 0, 0);
        imgFaceDown[i] = MakeButton(place, QStringLiteral("imgFaceDown%1").arg(i), T(faces[i][0]), T(faces[i][1]));
        imgFaceDown[i]->setCheckable(true);
        imgFaceDown[i]->setChecked(true);
        imgFace[i] = MakeButton(place, QStringLiteral("imgFace%1").arg(i), T(faces[i][0]), T(faces[i][1]));
        stack->addWidget(imgFaceDown[i]);
        stack->addWidget(imgFace[i]);
        // A box layout gives no room to a hidden widget, so the one visible button of the pair
        // fills the place. Showing both would set them side by side.
        imgFaceDown[i]->hide();
        row->addWidget(place);
    }
    // These rows run parallel to kAlignments: row i gets its picture and tip here and its
    // alignment value there, so both tables must change together.
    const char* const aligns[4][2] = {{"⇤", "Aligné à gauche"}, {"≡", "Centré"}, {"⇥", "Aligné à droite"},
                                      {"↔", "Centré sur la sélection"}};
    for (size_t i = 0; i < 4; ++i) {
        auto* place = new QWidget(Picture1);
        auto* stack = new QHBoxLayout(place);
        stack->setContentsMargins(0, 0, 0, 0);
        imgAlignDown[i] =
            MakeButton(place, QStringLiteral("imgAlignDown%1").arg(i), QString::fromUtf8(aligns[i][0]), T(aligns[i][1]));
        imgAlignDown[i]->setCheckable(true);
        imgAlignDown[i]->setChecked(true);
        imgAlign[i] =
            MakeButton(place, QStringLiteral("imgAlign%1").arg(i), QString::fromUtf8(aligns[i][0]), T(aligns[i][1]));
        stack->addWidget(imgAlignDown[i]);
        stack->addWidget(imgAlign[i]);
        imgAlignDown[i]->hide();
        row->addWidget(place);
    }
    imgFormatCurrency = MakeButton(Picture1, QStringLiteral("imgFormatCurrency"), QStringLiteral("€"), T("Monétaire"));
    imgFormatPercent = MakeButton(Picture1, QStringLiteral("imgFormatPercent"), QStringLiteral("%"), T("Pourcentage"));
    imgFormatComma = MakeButton(Picture1, QStringLiteral("imgFormatComma"), QStringLiteral("000"), T("Milliers"));
    imgFormatFraction = MakeButton(Picture1, QStringLiteral("imgFormatFraction"), QStringLiteral("½"), T("Fraction"));
    for (QToolButton* b : {imgFormatCurrency, imgFormatPercent, imgFormatComma, imgFormatFraction})
        row->addWidget(b);
    SSCommand2 = MakePush(Picture1, QStringLiteral("SSCommand2"), QStringLiteral("0,00"), T("Format nombre..."));
    btnBorder = MakePush(Picture1, QStringLiteral("btnBorder"), QStringLiteral("▦"), T("Bordures..."));
    lblFillColor = MakePush(Picture1, QStringLiteral("lblFillColor"), QString(), T("Couleur de fond"));
    btnFillColor = MakePush(Picture1, QStringLiteral("btnFillColor"), QStringLiteral("▾"), T("Motifs..."));
    lblTextColor = MakePush(Picture1, QStringLiteral("lblTextColor"), QStringLiteral("A"), T("Couleur du texte"));
    btnTextColor = MakePush(Picture1, QStringLiteral("btnTextColor"), QStringLiteral("▾"), T("Police..."));
    SSCommand1 = MakePush(Picture1, QStringLiteral("SSCommand1"), QStringLiteral("⤡"), T("Dimensions du tableau..."));
    for (QPushButton* b : {SSCommand2, btnBorder, lblFillColor, btnFillColor, lblTextColor, btnTextColor, SSCommand1}) {
        // The two colour swatches are 14 pixels wide and the other push buttons 22, which keeps
        // each swatch visually joined to the button that follows it.
        b->setFixedSize(b == lblFillColor || b == lblTextColor ? 14 : 22, 20);
        row->addWidget(b);
    }
    row->addStretch();
    ConnectFormatBar();
}

void WorkSheet::ConnectFormatBar() {
    // The handlers below keep this reference for as long as they are connected, so the sheet
    // control must go on using the same Workbook object.
    sheet::Workbook& book = F1Book1->Book();
    // The activated signal comes from a user's choice and not from setCurrentIndex, and the flag
    // also covers the time when ShowFontState fills the boxes. Without that separation, moving to
    // another cell could format it.
    connect(cboFont, &QComboBox::activated, this, [this, &book](int index) {
        if (ignoreFormatEvents_ || index < 0)
            return;
        const QString name = cboFont->itemText(index);
        FormatAction(
            [&] {
                if (name != book.Formats().GetFont().name) {
                    sheet::FontChange change;
                    change.name = name;
                    book.Formats().SetFont(change);
                }
            },
            true);
    });
    // Serves both a size picked from the list and one typed and confirmed with Enter. An empty box
    // is ignored, which matters because ShowFontState blanks it when the cell's font is not in the
    // list.
    auto applySize = [this, &book] {
        if (ignoreFormatEvents_ || cboSize->currentText().trimmed().isEmpty())
            return;
        FormatAction(
            [&] {
                QString typed = cboSize->currentText();
                const double points = Wendrix::LocalTextToDouble(typed);
                sheet::FontChange change;
                // Sizes are held in twentieths of a point, and the typed value is first rounded to
                // whole points: 10.6 becomes 11 and is stored as 220.
                change.size20 = int(std::lround(points)) * 20;
                book.Formats().SetFont(change);
            },
            false);
    };
    connect(cboSize, &QComboBox::activated, this, applySize);
    connect(cboSize->lineEdit(), &QLineEdit::returnPressed, this, applySize);

    for (size_t i = 0; i < 3; ++i) {
        // The raised button calls this with true and the pressed one with false, so the button
        // that was clicked decides the new state rather than the cell's present one. The same
        // value is the focusBack argument: focus returns to the sheet when a style is switched on,
        // not when it is switched off.
        auto style = [this, &book, i](bool on) {
            FormatAction(
                [&] {
                    sheet::FontChange change;
                    (i == 0 ? change.bold : i == 1 ? change.italic : change.underline) = on;
                    book.Formats().SetFont(change);
                },
                on);
            // FormatAction has already refreshed the bar if the sheet is visible; this call
            // updates the pair even when RefreshFormatToolbar returned early.
            ShowFontStyleState();
        };
        connect(imgFace[i], &QToolButton::clicked, this, [style] { style(true); });
        connect(imgFaceDown[i], &QToolButton::clicked, this, [style] { style(false); });
    }
    for (size_t i = 0; i < 4; ++i) {
        // Both buttons of a pair run the same handler, so clicking a pressed alignment applies it
        // again and does not clear it. For i = 1 the value passed is 3, the one ShowAlignmentState
        // later compares to show the second button pressed.
        auto align = [this, &book, i] {
            FormatAction([&] { book.Formats().SetAlignment(kAlignments[i], -1, -1, -1); }, true);
            ShowAlignmentState();
        };
        connect(imgAlign[i], &QToolButton::clicked, this, align);
        connect(imgAlignDown[i], &QToolButton::clicked, this, align);
    }
    connect(imgFormatCurrency, &QToolButton::clicked, this,
            [this, &book] { FormatAction([&] { book.Formats().FormatCurrency(); }, false); });
    connect(imgFormatPercent, &QToolButton::clicked, this,
            [this, &book] { FormatAction([&] { book.Formats().FormatPercent(); }, false); });
    connect(imgFormatComma, &QToolButton::clicked, this,
            [this, &book] { FormatAction([&] { book.Formats().FormatComma(); }, false); });
    connect(imgFormatFraction, &QToolButton::clicked, this,
            [this, &book] { FormatAction([&] { book.Formats().FormatFraction(); }, false); });
    connect(SSCommand2, &QPushButton::clicked, this, [this] { FormatAction([&] { F1Book1->Dialogs().NumberFormatDialog(); }, false); });
    // This dialog and the two after it run through WithoutProtection, which does not touch the
    // focus, so each handler gives it back to the sheet itself.
    connect(btnBorder, &QPushButton::clicked, this, [this] {
        WithoutProtection([this] { return F1Book1->Dialogs().BorderDialog(); });
        F1Book1->setFocus();
    });
    connect(btnFillColor, &QPushButton::clicked, this, [this] {
        WithoutProtection([this] { return F1Book1->Dialogs().PatternDialog(); });
        F1Book1->setFocus();
    });
    connect(btnTextColor, &QPushButton::clicked, this, [this] {
        WithoutProtection([this] { return F1Book1->Dialogs().FontDialog(); });
        F1Book1->setFocus();
    });
    connect(lblFillColor, &QPushButton::clicked, this, [this] {
        // The flag must be set before the call, since SetObjectColor reads it to choose between
        // fill (0) and text (1) for cells.
        TextOrFillColorFlag = 0;
        SetObjectColor(CurrentFillColorIndex);
        F1Book1->setFocus();
    });
    connect(lblTextColor, &QPushButton::clicked, this, [this] {
        TextOrFillColorFlag = 1;
        SetObjectColor(CurrentTextColorIndex);
        F1Book1->setFocus();
    });
    connect(SSCommand1, &QPushButton::clicked, this, [this] { SSCommand1_Click(); });
    // The swatches show the current palette entries, not the colours of the active cell, so the
    // refresh methods leave them alone.
    ShowSwatch(lblFillColor, book.Formats().PaletteEntry(CurrentFillColorIndex));
    ShowSwatch(lblTextColor, book.Formats().PaletteEntry(CurrentTextColorIndex));
}

// Common path of the bar's commands: runs the action, marks the window changed only if it did not
// throw, and shows the message of a basic::Error. The action is called before this returns, which
// is why callers may capture their locals by reference.
void WorkSheet::FormatAction(const std::function<void()>& action, bool focusBack) {
    try {
        action();
        changed_ = true;
    } catch (const basic::Error& e) {
        ui::MsgBox(e.Description(), ui::vbExclamation);
    }
    // Refreshing after a failure too puts the bar back to what the cell really holds, for example
    // replacing a size that was refused.
    RefreshFormatToolbar();
    if (focusBack)
        F1Book1->setFocus();
}

// Lifts the protection of all sheets while the dialog runs and returns the dialog's answer, or
// false if it threw a basic::Error. The protection set afterwards follows EditMode(), not the
// state each sheet had on entry.
bool WorkSheet::WithoutProtection(const std::function<bool()>& dialog) {
    sheet::Workbook& book = F1Book1->Book();
    const bool modified = book.IsModified();
    for (int s = 1; s <= book.NumSheets(); ++s)
        book.Protection().SetProtected(false, s);
    // Restored before the dialog opens, so that lifting the protection does not count as a change
    // while whatever the dialog does can still mark the book.
    book.SetModified(modified);
    bool confirmed = false;
    try {
        confirmed = dialog();
    } catch (const basic::Error& e) {
        ui::MsgBox(e.Description(), ui::vbExclamation);
    }
    // Placed after the catch so that the sheets are protected again whether the dialog succeeded
    // or raised a basic::Error. Returning from inside the try would leave them open outside edit
    // mode.
    RefreshEditMode();
    RefreshFormatToolbar();
    return confirmed;
}

// --- edit mode ---

void WorkSheet::ApplyEditMode() {
    const bool edit = EditMode();
    sheet::Workbook& book = F1Book1->Book();
    // The mode is the window's, not a change of the sheet.
    const bool modified = book.IsModified();
    book.Protection().SetAllowInCellEditing(edit);
    book.Protection().SetAllowResize(edit);
    book.Protection().SetAllowDragFill(edit);
    F1Book1->Objects().SetObjectEditing(edit);
    RefreshEditMode();
    // RefreshEditMode puts back only the flag it found on entry, which the setters above may
    // already have altered. This last step restores the value read before them.
    book.SetModified(modified);
}

// Protects every sheet outside edit mode and unprotects every sheet in it. Sheets are numbered
// from 1, so the loop includes NumSheets(). The modified flag is kept across the loop because
// switching protection is not an edit.
void WorkSheet::RefreshEditMode() {
    const bool edit = EditMode();
    sheet::Workbook& book = F1Book1->Book();
    const bool modified = book.IsModified();
    for (int s = 1; s <= book.NumSheets(); ++s)
        book.Protection().SetProtected(!edit, s);
    book.SetModified(modified);
}

// --- the bar's state ---

void WorkSheet::RefreshFormatToolbar() {
    // cboFont is null until BuildFormatBar has run, and a refresh may be asked for before that.
    if (!cboFont || !F1Book1->isVisible())
        return;
    ShowFontState();
    ShowFontStyleState();
    ShowAlignmentState();
}

void WorkSheet::ShowFontState() {
    if (!cboFont)
        return;
    // Keeps the font and size handlers from taking the values written below for a user's choice
    // and applying them to the selection.
    ignoreFormatEvents_ = true;
    try {
        const sheet::Workbook& book = F1Book1->Book();
        const sheet::Font font = book.Formats().GetFont();
        // findText returns -1 for a font that is not installed on this machine. Index -1 then
        // leaves the font box without a choice, and the size box is emptied as well.
        const int index = cboFont->findText(font.name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        cboFont->setCurrentIndex(index);
        // The reverse of the conversion in applySize: a stored size of 200 is shown as "10".
        if (index >= 0)
            cboSize->setEditText(QString::number(font.size20 / 20.0));
        else
            cboSize->setEditText(QString());
    } catch (const basic::Error&) {
    }
    // Reached after a basic::Error as well; if the flag stayed true, the font and size boxes would
    // ignore the user from then on.
    ignoreFormatEvents_ = false;
}

// Exactly one button of each pair is left visible. Changing visibility emits no clicked signal, so
// the ignore flag is not needed here.
void WorkSheet::ShowFontStyleState() {
    if (!cboFont)
        return;
    const sheet::Font font = F1Book1->Book().Formats().GetFont();
    const bool on[3] = {font.bold, font.italic, font.underline};
    for (size_t i = 0; i < 3; ++i) {
        imgFace[i]->setVisible(!on[i]);
        imgFaceDown[i]->setVisible(on[i]);
    }
}

void WorkSheet::ShowAlignmentState() {
    if (!cboFont)
        return;
    // A horizontal value outside kAlignments matches no entry, so all four buttons then show as
    // raised. As the four values differ, at most one is pressed.
    const int horizontal = F1Book1->Book().Formats().GetAlignment().horizontal;
    for (size_t i = 0; i < 4; ++i) {
        const bool pressed = kAlignments[i] == horizontal;
        imgAlign[i]->setVisible(!pressed);
        imgAlignDown[i]->setVisible(pressed);
    }
}

// --- the swatches ---

void WorkSheet::SetObjectColor(int paletteEntry) {
    sheet::Workbook& book = F1Book1->Book();
    try {
        const int32_t colour = book.Formats().PaletteEntry(paletteEntry);
        // Selected drawing objects take precedence: the cells are coloured only when no object is
        // selected. TextOrFillColorFlag plays no part for objects, whose type decides between line
        // and fill colour.
        if (book.Objects().SelectedObjectCount() > 0) {
            for (int i = 1; i <= book.Objects().SelectedObjectCount(); ++i) {
                // A local copy is edited, so the new colour reaches the book only through
                // SetObject below. Selected objects are counted from 1.
                sheet::DrawingObject o = book.Objects().Object(book.Objects().SelectedObjectId(i));
                switch (o.type) {
                case sheet::ObjectType::Line:
                    o.lineColor = colour;
                    break;
                case sheet::ObjectType::Rectangle:
                case sheet::ObjectType::Oval:
                case sheet::ObjectType::Arc:
                case sheet::ObjectType::Picture:
                    o.fillColor = colour;
                    break;
                default:
                    // Continues the for loop, not just the switch, so an object of another type is
                    // skipped without being written back.
                    continue;
                }
                book.Objects().SetObject(o);
            }
        } else {
            const sheet::Color c = book.Formats().MakeColor(colour);
            const bool text = TextOrFillColorFlag == 1;
            for (const sheet::Range& range : book.Selections().Selection())
                book.Formats().FormatRange(0, range, [&](sheet::CellFormat& f) {
                    if (text) {
                        f.font.color = c;
                    } else {
                        // A cell with pattern 0 gets pattern 1 along with the new foreground,
                        // while a pattern already chosen is kept: 4 stays 4 and only its colour
                        // changes.
                        if (f.fill.pattern == 0)
                            f.fill.pattern = 1;
                        f.fill.foreground = c;
                    }
                });
        }
        // Set here because the swatches do not go through FormatAction; an error thrown above
        // skips it.
        changed_ = true;
    } catch (const basic::Error& e) {
        ui::MsgBox(e.Description(), ui::vbExclamation);
    }
}
