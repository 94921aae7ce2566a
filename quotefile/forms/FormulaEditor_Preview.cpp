// The formula editor's sheet laid out from its copy of a layout as the build-up sheet's binding
// lays the build-up sheet: the same placement of columns and kind blocks, the same formats.
#include "quotefile/forms/FormulaEditor.h"

#include "core/Localize.h"
#include "core/RateNames.h"
#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/MinuteSheetColumns.h"
#include "quotefile/forms/MinuteLayoutStore.h"

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Columns 1 to 3 come before the fields and are hidden at the end of the layout.
constexpr int kFirstFieldColumn = 4;
// Highest column used, which leaves room for 252 columns from column 4 on. The per-column arrays
// have 256 entries, so a column number serves directly as an index.
constexpr int kLastColumn = 255;
constexpr int kDescription = 2;

// Red is in the lowest byte and blue in the highest of the three: 199, 199, 199 gives 0xC7C7C7.
int32_t Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

} // namespace

// Lays out the whole sheet again from Copy and also corrects Copy on the way: positions, block
// locations and one name. It can run again after a profile load because it clears the sheet and
// its column map first. Repainting is off and the sheet hidden during the work, and both must be
// restored at the end.
void FormulaEditor::BuildTheCols() {
    sheet::Workbook& book = F1Book1->Book();
    auto& defs = Copy.ColumnDefinerWorkArray;
    F1Book1->SetRepaint(false);
    F1Book1->setVisible(false);
    book.Protection().SetProtected(false);
    defs[35].name = QStringLiteral("(!)");

    // The fields every build-up sheet carries, of no width when the layout hides them.
    int16_t highest = 0;
    // Fields that the layout leaves out are added after the highest position in use, so the order
    // of the columns already placed does not change. With a highest position of 12, the first one
    // added gets 13 and no width. Fields 0 and 29 are always taken out, and 1 and 3 are left as
    // they are.
    for (const ColumnDefinition& d : defs)
        highest = std::max(highest, d.position);
    for (int j = 0; j <= 31; ++j) {
        ColumnDefinition& d = defs[size_t(j)];
        if (j == 0 || j == 29) {
            d.position = 0;
            d.width = 0;
        } else if (j != 1 && j != 3 && d.position == 0) {
            d.position = ++highest;
            d.width = 0;
        }
    }
    const std::vector<int> shown = MinuteLayout::RenumberPositions(defs);
    std::array<int16_t, 10> kinds{};
    std::array<int16_t, 10> locations{};
    for (int r = 0; r < 10; ++r) {
        kinds[size_t(r)] = MinuteLayout::KindCode(Copy.DisplayInRowsWorkArray[0][size_t(r)]);
        locations[size_t(r)] = Copy.DisplayInRowsWorkArray[1][size_t(r)];
    }
    // The last argument is the capacity, 252 columns. The field branch further down does not test
    // for the last column itself and relies on this limit.
    const auto items = MinuteLayout::PlaceColumnsAndBlocks(shown, defs, kinds, locations,
                                                           kLastColumn - kFirstFieldColumn + 1);
    // Copied back so that Copy holds the block locations as they stand after placement.
    Copy.DisplayInRowsWorkArray[1] = locations;

    // The sheet cleared, its font and palette.
    book.Ranges().ClearRange(1, 1, sheet::kMaxRows, sheet::kMaxCols, sheet::ClearKind::All);
    // Sizes are in twentieths of a point, so 10 becomes 200. A blank name or a size of zero or
    // less falls back to the sheet's own default.
    book.Formats().SetDefaultFont(
        Copy.MinuteFontNameWork.isEmpty() ? book.Formats().DefaultFontName() : Copy.MinuteFontNameWork,
        Copy.MinuteFontSizeWork > 0 ? Copy.MinuteFontSizeWork * 20 : book.Formats().DefaultFontSize20());
    book.Calc().SetAutoRecalc(false);
    // Palette entries 10 to 51 take the back colours of definitions 0 to 41, entry 10 belonging to
    // definition 0.
    for (int e = 10; e <= 51; ++e)
        book.Formats().SetPaletteEntry(e, MinuteLayout::SheetColour(defs[size_t(e - 10)].backColor));
    book.Formats().SetPaletteEntry(52, MinuteLayout::SheetColour(Copy.MinuteExtendColorWork));
    book.Formats().SetPaletteEntry(53, Rgb(199, 199, 199));
    book.Formats().SetPaletteEntry(54, Rgb(215, 215, 215));

    // Only this map needs clearing: the part and row maps are read just for columns whose entry
    // here is 1000 or more, and those are written together with it.
    fieldOfColumn_.fill(-1);
    editColumn_ = 0;
    int col = kFirstFieldColumn;
    std::array<QString, kLastColumn + 1> headings;
    for (const MinuteLayout::PlacedItem& item : items) {
        if (!item.block) {
            const int j = item.index;
            // Free columns, from index 36 on, carry the name given in the layout; the fields below
            // 35 take their caption from the catalogue.
            headings[size_t(col)] = j >= 36 ? defs[size_t(j)].name : j == 35 ? QStringLiteral("(!)")
                                                                             : MinuteFieldCatalogue[size_t(j)].Caption;
            fieldOfColumn_[size_t(col)] = int16_t(j);
            // Free column 3, for example, is definition 38. If no placed item matches, editColumn_
            // stays 0 and Timer1_Timer reports it.
            if (!preview_ && j == 35 + number_)
                editColumn_ = col;
            ++col;
            continue;
        }
        const int16_t kind = kinds[size_t(item.index)];
        // Codes below 100 are supply kinds and the others are labour kinds offset by 100: code 103
        // is labour kind 3, and its columns are recorded as 1103.
        const bool supply = kind < 100;
        const int type = supply ? kind : kind - 100;
        const QString name = supply ? store_.SupplyKindName(type) : RateNames::SplitRateName(store_.LabourKindName(type)).label;
        // A block takes several adjacent columns, each remembering its part within the block and
        // the row of the layout arrays it came from. The second condition cuts a block off at the
        // last column, so the arrays are not overrun.
        for (int o = 0; o < MinuteLayout::BlockWidth(kind) && col <= kLastColumn; ++o, ++col) {
            fieldOfColumn_[size_t(col)] = int16_t(1000 + kind);
            subOfColumn_[size_t(col)] = int8_t(o);
            rowOfColumn_[size_t(col)] = int8_t(item.index);
            headings[size_t(col)] = MinuteLayout::BlockHeading(name, supply, o);
        }
    }
    // With nothing placed this is 3, so the loops up to it do nothing, and usedColumns_ is still
    // set to 4 below.
    const int last = col - 1;
    for (int c = kFirstFieldColumn; c <= kLastColumn; ++c)
        book.Display().SetColHeadingText(c,
                                         (c <= last ? headings[size_t(c)] : QString()) + QLatin1Char('\n'));
    for (int c = kFirstFieldColumn; c <= last; ++c) {
        const int16_t source = fieldOfColumn_[size_t(c)];
        if (source >= 1000) {
            const size_t o = size_t(subOfColumn_[size_t(c)]), row = size_t(rowOfColumn_[size_t(c)]);
            MinuteLayout::LayBlockColumn(book, 1, c, source - 1000 < 100, int(o), Copy.DisplayInRowsFormatWorkArray[o][row],
                                         Copy.DisplayInRowsBackWorkArray[o][row]);
            book.Layout().SetColHidden(c, c, false);
            book.Layout().SetColWidthTwips(
                c, c, MinuteLayout::SheetWidth(Copy.DisplayInRowsWidthWorkArray[o][row]));
            // A block column must not reach the field call below, where its code of 1000 or more
            // would be used as an index into the definitions.
            continue;
        }
        MinuteLayout::LayFieldColumn(book, 1, c, source, defs[size_t(source)]);
    }
    usedColumns_ = std::max(last, kFirstFieldColumn);
    book.SetMaxCol(usedColumns_);

    // Besides the borders, this locks the cells of the given rows. In formula mode Timer1_Timer
    // later unlocks the single cell to be edited.
    const auto edge = [&](int r1, int r2, bool allSides) {
        book.Formats().FormatRange(1, sheet::Range{r1, 1, r2, usedColumns_}, [&](sheet::CellFormat& f) {
            f.borders[sheet::kLeft].style = 1;
            if (allSides) {
                f.borders[sheet::kRight].style = 1;
                f.borders[sheet::kTop].style = 1;
            }
            f.locked = true;
        });
    };
    if (!preview_) {
        edge(1, 2, true);
        book.Formats().FormatRange(1, sheet::Range{1, 1, 1, usedColumns_}, [](sheet::CellFormat& f) {
            f.font.name = QStringLiteral("Arial");
            f.font.size20 = 12 * 20;
            f.font.bold = true;
            f.alignment.horizontal = 3;
        });
        book.Layout().SetRowHeight(1, 1, 450);
        book.Layout().SetRowHeight(2, 2, 900);
        book.SetMaxRow(2);
        book.Selections().SetSelection(2, 1, 2, 1);
        F1Book1->Display().SetViewScale(100);
    } else {
        edge(1, 40, false);
        const sheet::Color zone =
            book.Formats().MakeColor(MinuteLayout::SheetColour(Copy.MinuteExtendColorWork));
        book.Formats().FormatRange(1, sheet::Range{5, 1, 8, usedColumns_}, [&](sheet::CellFormat& f) {
            f.fill.pattern = 1;
            f.fill.foreground = zone;
        });
        book.Formats().FormatRange(1, sheet::Range{5, 1, 5, usedColumns_},
                                   [](sheet::CellFormat& f) { f.borders[sheet::kBottom].style = 1; });
        // Two sample rows show the number formats and fonts. Every column first gets a 1, then the
        // description columns are overwritten with sample text, so the order of the two loops
        // matters.
        for (int r : {3, 11}) {
            for (int c = kFirstFieldColumn; c <= last; ++c)
                book.SetNumberSRC(1, r, c, 1);
            for (int c = kFirstFieldColumn; c <= last; ++c)
                if (fieldOfColumn_[size_t(c)] == kDescription)
                    book.SetTextSRC(1, r, c, T("Exemple de police"));
        }
        book.SetMaxRow(40);
        book.Selections().SetSelection(1, 1, 1, 1);
        F1Book1->Display().SetViewScale(75);
    }
    book.Layout().SetColHidden(1, 3, true);
    book.Protection().SetProtected(true);
    // Recalculation was off while the cells were being filled. It is turned on for one full pass
    // and off again afterwards.
    book.Calc().SetAutoRecalc(true);
    book.Calc().Recalc();
    F1Book1->setVisible(true);
    book.Calc().SetAutoRecalc(false);
    // A blank heading: an empty one would show the row's number.
    for (int r = 1; r <= (preview_ ? 40 : 2); ++r)
        book.Display().SetRowHeadingText(r, QStringLiteral(" "));

    // A zero-width column is hidden, as the binding treats it.
    std::vector<bool> placed(96, false);
    // A field keeps its position in Copy only if it has a column that is visible and has a width.
    // This also removes again the positions given at the start to fields of no width, and the next
    // loop does the same for fields that got no column at all.
    for (int c = kFirstFieldColumn; c <= last; ++c)
        if (const int16_t f = fieldOfColumn_[size_t(c)]; f >= 0 && f < 96) {
            placed[size_t(f)] = true;
            if (book.Layout().ColHidden(c) || book.Layout().ColWidthTwips(c) == 0)
                defs[size_t(f)].position = 0;
        }
    for (int j = 0; j < 96; ++j)
        if (!placed[size_t(j)])
            defs[size_t(j)].position = 0;
    F1Book1->SetRepaint(true);
    defs[35].name = QStringLiteral("(!)");
}
