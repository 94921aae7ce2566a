// The layout dialog opened from the build-up and nomenclature views through the main window's
// tool, driven through its lists, editors and buttons; what validating writes, what cancelling
// keeps, and the sheet laid again with the new layout.
#include "tests/quotewin/layouts/LayoutsFixture.h"

#include "platform/ui/controls/Frames.h"
#include "quotefile/MinuteLayoutProfile.h"
#include "quotewin/layouts/PosteLayouts.h"

#include <QCloseEvent>

#include "tests/quotewin/layouts/LayoutFields.h"

namespace {

using testsupport::LayoutsFixture;
using testsupport::NoMessageShown;
using testsupport::ScriptLog;

using namespace layoutfields;

// Drives the layout dialog on a priced quotation and checks what reaches the slot, the sheet and
// the message log. A test plants layout values in Slot() if it needs them, then hands Present a
// callback that works the open dialog. Edits go to the dialog's own Work copy, and the slot takes
// them over when Command1[3] is clicked; Command1[2], the close box and Escape drop them. Answers
// to boxes are queued before the click that raises them. What must be checked once the dialog is
// gone is copied out of the callback into locals.
class LayoutDialogTest : public LayoutsFixture {};

TEST_F(LayoutDialogTest, TheDialogOpensOnTheLayoutInForceAndACancelKeepsIt) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    // Taken as a copy, since a reference would later compare the slot with itself and hide a
    // cancel that had written.
    const auto before = Slot().MinuteColumns;
    // The expectations inside the callback count for nothing if the dialog never opens, so this
    // flag proves that they ran.
    bool seen = false;
    Present([&](MinutesAttrib& d) {
        seen = true;
        EXPECT_EQ(d.WereFromNoms, 0);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Définition de l'affichage des minutes"));
        // The 22 shown columns from D on; the hidden ones but the keys and the bookmark's field.
        const QStringList shown = Shown(d);
        // D is column 4 and Y column 25, which makes 22 entries. An ASSERT here leaves the
        // callback only; the rest of the test still runs.
        ASSERT_EQ(shown.size(), 22);
        EXPECT_EQ(shown.first(), Caption(1) + QStringLiteral(":D"));
        EXPECT_EQ(shown.last(), Caption(24) + QStringLiteral(":Y"));
        const QStringList hidden = Texts(*d.ListView1);
        EXPECT_TRUE(hidden.contains(Caption(22)));
        EXPECT_TRUE(hidden.contains(Caption(Free1)));
        for (int never : {0, 25, 29, 32, 33, 95}) {
            EXPECT_FALSE(hidden.contains(Caption(never))) << never;
        }
        // Rows are counted from one, so the row number is also the kind number. The second
        // argument of Text picks the list's column, where "Ligne" or "Colonne" tells how the kind
        // is displayed.
        EXPECT_EQ(d.ListView3->Count(), 99);
        EXPECT_EQ(d.ListView3->Text(5), QStringLiteral("05 - Fourniture 5"));
        EXPECT_EQ(d.ListView3->Text(5, 2), QStringLiteral("Ligne"));
        EXPECT_TRUE(d.ListView4->Text(3).startsWith(QStringLiteral("03 - [")));
        // Nothing is picked yet, so the name field shows a placeholder and the width field and the
        // hide button are disabled.
        EXPECT_EQ(d.Text2->text(), QStringLiteral("N/A"));
        EXPECT_FALSE(d.Text1->isEnabled());
        EXPECT_FALSE(d.Command1[1]->isEnabled());
        // A change, then the cancel.
        ClickEntry(*d.ListView2, Caption(Supplier));
        d.Command1[1]->click();
        // The move between the lists must be real before the cancel, or the cancel would have
        // nothing to undo.
        EXPECT_TRUE(Texts(*d.ListView1).contains(Caption(Supplier)));
        d.Command1[2]->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(seen);
    EXPECT_TRUE(DialogText1.isEmpty());
    // All positions are compared, not just the supplier's, because hiding one column could also
    // renumber those that follow it.
    for (size_t j = 0; j < before.size(); ++j) {
        EXPECT_EQ(Slot().MinuteColumns[j].position, before[j].position) << j;
    }
    EXPECT_EQ(w->BuildUp().GetTheColFromField(Supplier) > 0, true);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

TEST_F(LayoutDialogTest, ValidatingLaysTheSheetAgainAndTheLayoutIsSavedWithTheQuotation) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    Present([&](MinutesAttrib& d) {
        // The supplier hidden.
        ClickEntry(*d.ListView2, Caption(Supplier));
        EXPECT_TRUE(d.Command1[1]->isEnabled());
        // A catalogue column shows its title but cannot be renamed. The free column picked further
        // down enables the same field.
        EXPECT_EQ(d.Text2->text(), Caption(Supplier));
        EXPECT_FALSE(d.Text2->isEnabled());
        d.Command1[1]->click();
        // The first free column shown, named and widened.
        ClickEntry(*d.ListView1, Caption(Free1));
        d.Command1[0]->click();
        // Hiding the supplier leaves 21 columns and showing the free one makes 22 again, so the
        // last letter is still Y.
        EXPECT_EQ(Shown(d).last(), Caption(Free1) + QStringLiteral(":Y"));
        EXPECT_TRUE(d.Text2->isEnabled());
        EXPECT_EQ(d.Text1->text(), QStringLiteral("62"));
        // The answer has to be waiting before the click, because the input box opens inside it.
        ui::TestScript::AnswerText(QStringLiteral("Poids"));
        QTest::mouseClick(d.Text2, Qt::LeftButton);
        EXPECT_EQ(d.Text2->text(), QStringLiteral("Poids"));
        d.Text1->setFocus();
        d.Text1->selectAll();
        // The field drops the letter as it is typed, so "3x0" leaves 30, a width in millimetres.
        TypeKeys(QStringLiteral("3x0"));
        EXPECT_EQ(d.Text1->text(), QStringLiteral("30"));
        // Supply kind 5 as a block of columns, after every column.
        ClickEntry(*d.ListView3, 5);
        EXPECT_TRUE(d.Command1[6]->isEnabled());
        d.Command1[6]->click();
        EXPECT_EQ(d.ListView3->Text(5, 2), QStringLiteral("Colonne"));
        // Index 22 is the first entry after the 22 columns. The block's heading ends with a bare
        // colon because it takes no sheet column itself; its first sub-column takes the next
        // letter, Z.
        EXPECT_EQ(Shown(d)[22], QStringLiteral("[FO type 05] Fourniture 5:"));
        EXPECT_EQ(Shown(d)[23], QStringLiteral("  [FO 05] Prix unitaire fourniture:Z"));
        d.Command1[3]->click();
    });
    EXPECT_NE(DialogText1, QStringLiteral("CANCELED"));
    const QuotationSlot& s = Slot();
    // The stored build-up layout and the sheet.
    EXPECT_EQ(s.StoredColumnSets[Supplier].position, 0);
    EXPECT_EQ(s.StoredColumnSets[Free1].name, QStringLiteral("Poids"));
    // 30 mm is 30 / 25.4 * 1440 = 1700.8 twips, rounded to 1701.
    EXPECT_EQ(s.StoredColumnSets[Free1].width, 1701);
    // ColumnPlacement[0] holds the kind of each block and ColumnPlacement[1] its position. The
    // first block chosen takes entry 0.
    EXPECT_EQ(s.ColumnPlacement[0][0], Kind5);
    const PosteBuildUp& b = w->BuildUp();
    // The supplier, a field every sheet carries, keeps a column of no width.
    EXPECT_EQ(Sheet(w).Layout().ColWidthTwips(b.GetTheColFromField(Supplier)), 0);
    const int free = b.GetTheColFromField(Free1);
    ASSERT_GT(free, 0);
    EXPECT_EQ(Sheet(w).Layout().ColWidthTwips(free), 1701);
    EXPECT_TRUE(Sheet(w).Display().ColHeadingText(free).startsWith(QStringLiteral("Poids")));
    // Stays 0 when no column carries the kind, so the comparison with the free column below fails
    // in that case too.
    int block = 0;
    // Starts at D, the first layout column, and stops at the first match, which is the block's
    // leading sub-column.
    for (int c = 4; c <= 255 && !block; ++c)
        if (b.GetTheStoredColInt(c) == PosteBuildUp::KindColumnCode + Kind5)
            block = c;
    EXPECT_GT(block, free);
    EXPECT_EQ(Sheet(w).Layout().ColWidthTwips(block), 3500);
    EXPECT_GT(RowOf(w, 1, 1) + Sheet(w).LastUsedRow(), 0);
    EXPECT_EQ(w->State().NeedToSave, -1);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    // Saved and opened again.
    w->CommitAndBeginTrans(true, QString());
    // Queued ahead of the menu command, since the window it answers appears while the command
    // runs. Opening the file again needs its own answer.
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    // The path is read while the quotation is still the current one, before its window is closed.
    const QString saved = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    CloseWindow(w);
    AnswerZipWindow();
    Open(saved);
    ASSERT_EQ(OpenCount(), 1) << ScriptLog();
    // Slot() is called again after the reopening, so these values come from the saved file and not
    // from the reference taken before the close.
    EXPECT_EQ(Slot().StoredColumnSets[Free1].name, QStringLiteral("Poids"));
    EXPECT_EQ(Slot().StoredColumnSets[Supplier].position, 0);
    EXPECT_EQ(Slot().ColumnPlacement[0][0], Kind5);
}

TEST_F(LayoutDialogTest, ANameUsedByAnotherShownColumnIsRefused) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    // Both free columns are planted as shown, because a name is checked against the other columns
    // on display. The values are name, position, alignment, number format, width, colour and
    // formula.
    Slot().MinuteColumns[Free1] = {QStringLiteral("Poids"), 30, 4, QStringLiteral("0.00"), 1000, 16777215, QString()};
    Slot().MinuteColumns[Free2] = {QStringLiteral("Volume"), 31, 4, QStringLiteral("0.00"), 1000, 16777215, QString()};
    // Column 22 is hidden in this layout, so its name remains available to a free column.
    Slot().MinuteColumns[22].name = QStringLiteral("Masqué");
    // The typed text is trimmed and compared without regard to case: " poids " clashes with
    // "Poids" and the message quotes it trimmed. "VOLUME" differs only in case from the column's
    // own name and is accepted. An empty answer keeps the old name, and a long one is cut to 35
    // characters.
    const struct {
        const char* answer;
        const char* message; // nullptr: accepted
        const char* name;
    } cases[] = {
        {"Fabricant", "Le texte Fabricant est déjà employé pour nommer un champ !", "Volume"},
        {" poids ", "Le texte poids est déjà employé pour nommer le champ N°01 !", "Volume"},
        {"VOLUME", nullptr, "VOLUME"},
        {"Masqué", nullptr, "Masqué"},
        {"", nullptr, "Volume"},
        {"Un titre de plus de trente-cinq caractères", nullptr, "Un titre de plus de trente-cinq car"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // The search for the input box and the message comparison below must see this case alone.
        ui::TestScript::ClearLog();
        QString name;
        // No button validates here, so the slot keeps "Volume" and every case starts from it, as
        // the expected default text confirms.
        Present([&](MinutesAttrib& d) {
            ClickEntry(*d.ListView2, Caption(Free2));
            ui::TestScript::AnswerText(QString::fromUtf8(c.answer));
            // The message box follows the input box, so its answer is queued second, and only for
            // the names that are refused.
            if (c.message)
                ui::TestScript::Answer(ui::vbOK);
            QTest::mouseClick(d.Text2, Qt::LeftButton);
            name = d.Work.ColumnDefinerWorkArray[Free2].name;
        });
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        const ui::DialogRecord* asked = nullptr;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            if (r.kind == ui::DialogKind::InputBox)
                asked = &r;
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->text, QStringLiteral("Entrez le nom que vous souhaitez donner à la colonne spécifique (Poids, "
                                              "Volume, etc...) : "));
        EXPECT_EQ(asked->title.value_or(QString()), QStringLiteral("Nom de la colonne"));
        EXPECT_EQ(asked->defaultText, QStringLiteral("Volume"));
        if (c.message) {
            // The whole list is compared, so a second message would fail the case as surely as a
            // wrong text.
            EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                                      {QString::fromUtf8(c.message), QStringLiteral("Nom existant")}}));
        } else {
            EXPECT_TRUE(Messages().empty());
        }
    }
}

TEST_F(LayoutDialogTest, WidthsTypedInMillimetresFollowTheRulesOfColumnsAndSubColumns) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    // Puts kind 5 in the first block, at position 250, beyond the ordinary columns.
    Slot().ColumnPlacement[0][0] = Kind5;
    Slot().ColumnPlacement[1][0] = 250;
    // A block has four sub-columns. The first index is the sub-column and the second the block;
    // 2000 is the width that must survive a refused entry.
    for (int k = 0; k < 4; ++k) {
        Slot().RowColumnWidths[size_t(k)][0] = 2000;
        Slot().RowColumnColors[size_t(k)][0] = 16777215;
    }
    // A secondary sub-column may be 0, which hides it, but 5 mm (283 twips) is refused and 2000
    // stays, while 10 mm gives 567. A block's first sub-column and an ordinary column cannot
    // vanish: a typed 0 becomes 250. An ordinary column does accept 5 mm, stored as 283.
    const struct {
        const char* entry;
        const char* typed;
        int stored;
    } cases[] = {
        {"  [FO 05] Remise", "5", 2000}, {"  [FO 05] Remise", "0", 0}, {"  [FO 05] Remise", "10", 567},
        {"  [FO 05] Prix unitaire fourniture", "0", 250}, {"Qté", "0", 250}, {"Qté", "5", 283},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.typed);
        int stored = -1;
        Present([&](MinutesAttrib& d) {
            ClickEntry(*d.ListView2, QString::fromUtf8(c.entry));
            d.Text1->setFocus();
            d.Text1->selectAll();
            TypeKeys(QString::fromLatin1(c.typed));
            // Sub-column entries start with two spaces and a bracket. Their widths are kept by
            // block and sub-column, whereas an ordinary column's width sits in its own definition.
            const bool sub = QString::fromUtf8(c.entry).startsWith(QLatin1String("  ["));
            stored = sub ? d.Work.RETURNDisplayInRowsWidthWorkArray(0, MinuteShownList::SubColumnOf(QString::fromUtf8(c.entry)))
                         : int(d.Work.ColumnDefinerWorkArray[4].width);
        });
        EXPECT_EQ(stored, c.stored);
    }
    // "Masquer" on a secondary sub-column writes 0, and unticked its default width again.
    int hidden = -1, back = -1;
    bool firstCanHide = true;
    Present([&](MinutesAttrib& d) {
        ClickEntry(*d.ListView2, QStringLiteral("  [FO 05] Prix unitaire fourniture"));
        // Copied out to show that the block's first sub-column cannot be hidden, which agrees with
        // the 250 that a typed 0 gave it above.
        firstCanHide = d.SSCheck1->isEnabled();
        ClickEntry(*d.ListView2, QStringLiteral("  [FO 05] Remise"));
        ASSERT_TRUE(d.SSCheck1->isEnabled());
        d.SSCheck1->click();
        hidden = d.Work.RETURNDisplayInRowsWidthWorkArray(0, 2);
        EXPECT_FALSE(d.Text1->isEnabled());
        d.SSCheck1->click();
        // Unticking does not bring back the planted 2000 twips, about 35 mm. It writes the default
        // of 44 mm, about 2494 twips.
        back = d.Work.RETURNDisplayInRowsWidthWorkArray(0, 2);
        EXPECT_EQ(d.Text1->text(), QStringLiteral("44"));
    });
    EXPECT_FALSE(firstCanHide);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(back, MinuteLayout::TwipsFromMillimetres(44));
}

TEST_F(LayoutDialogTest, ShowingTheRemarkTheKindsLimitAndTheDefaultsAsTheUserMeetsThem) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    // The remark when the first column shown is a price column, once.
    Present([&](MinutesAttrib& d) {
        ClickEntry(*d.ListView1, Caption(28));
        ui::TestScript::Answer(ui::vbOK);
        d.Command1[0]->click();
        ClickEntry(*d.ListView1, Caption(26));
        d.Command1[0]->click();
        // With 22 columns already shown, the two added ones sit at indexes 22 and 23 and take the
        // letters after Y, which are Z and AA.
        EXPECT_EQ(Shown(d).mid(22, 2), (QStringList{Caption(28) + QStringLiteral(":Z"), Caption(26) + QStringLiteral(":AA")}));
    });
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Le fait d'afficher dans les minutes les PV, les coeffs de vente ou le PV "
                                              "forcé engendre des temps de recalcul sensiblement plus longs !"),
                               QStringLiteral("Remarque")}}));
    // No remark when the first column shown is another.
    ui::TestScript::ClearLog();
    // The first dialog was not validated, so column 28 is hidden again and can be shown here, this
    // time after another column.
    Present([&](MinutesAttrib& d) {
        ClickEntry(*d.ListView1, Caption(22));
        d.Command1[0]->click();
        ClickEntry(*d.ListView1, Caption(28));
        d.Command1[0]->click();
    });
    EXPECT_TRUE(Messages().empty());
    // The eleventh kind as columns.
    Present([&](MinutesAttrib& d) {
        ui::TestScript::Answer(ui::vbOK);
        // Kinds 1 to 10 fill the ten blocks. The eleventh raises the message, for which the single
        // answer was queued, and stays "Ligne".
        for (int k = 1; k <= 11; ++k) {
            ClickEntry(*d.ListView3, k);
            d.Command1[6]->click();
        }
        EXPECT_EQ(d.ListView3->Text(11, 2), QStringLiteral("Ligne"));
        EXPECT_EQ(d.ListView3->Text(10, 2), QStringLiteral("Colonne"));
        // One back in line from its block in the displayed list.
        ClickEntry(*d.ListView2, QStringLiteral("[FO type 03] Fourniture 3"));
        EXPECT_TRUE(d.Command1[5]->isEnabled());
        d.Command1[5]->click();
        EXPECT_EQ(d.ListView3->Text(3, 2), QStringLiteral("Ligne"));
        // Going back in line gives up the kind's block, so looking it up finds none.
        EXPECT_EQ(d.Work.RowOfKind(3), -1);
    });
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Il est impossible d'afficher en colonne plus de 10 types !"), QString()}}));
    // The defaults: No keeps the layout, Yes gives every column its catalogue title.
    Slot().MinuteColumns[21].name = QStringLiteral("Lot");
    // A hidden supplier gives the defaults a second visible effect, besides the title planted on
    // column 21.
    Slot().MinuteColumns[Supplier].position = 0;
    // No has to come first. Yes replaces the planted title and shows the supplier again, which
    // would leave nothing for No to preserve.
    for (const int answer : {ui::vbNo, ui::vbYes}) {
        ui::TestScript::ClearLog();
        Present([&](MinutesAttrib& d) {
            ui::TestScript::Answer(answer);
            d.Command1[4]->click();
            // Validated after both answers, so No is tested on a layout that is written back and
            // not on a cancelled one.
            d.Command1[3]->click();
        });
        EXPECT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Slot().MinuteColumns[21].name, answer == ui::vbYes ? Caption(21) : QStringLiteral("Lot"));
        const ColumnDefinition& supplier = Slot().MinuteColumns[Supplier];
        EXPECT_EQ(supplier.position > 0 && supplier.width > 0, answer == ui::vbYes);
    }
    EXPECT_EQ(Slot().MinuteColumns[Free1].name, Caption(Free1));
}

TEST_F(LayoutDialogTest, TheCloseBoxAndEscapeCancel) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        // Cleared on each pass so that a cancel marking the quotation as changed would show.
        w->State().NeedToSave = 0;
        // Stays -1 if the callback never runs, so the check for 0 also proves that the dialog
        // opened.
        int placed = -1;
        Present([&](MinutesAttrib& d) {
            ClickEntry(*d.ListView2, Caption(Supplier));
            d.Command1[1]->click();
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
            placed = d.isVisible() ? 1 : 0;
        });
        EXPECT_EQ(placed, 0);
        EXPECT_GT(Slot().MinuteColumns[Supplier].position, 0);
        EXPECT_EQ(w->State().NeedToSave, 0);
    }
}

// A stored layout an older file left out of range opens clamped and is written clamped; a font the
// machine lacks stays the layout's unless the user picks one.
TEST_F(LayoutDialogTest, OutOfRangeValuesOpenClampedAndAnUnknownFontIsKept) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    QuotationSlot& s = Slot();
    // Position 300, alignment 9 and width 40000 are all out of range. The width opens as 32767,
    // the largest signed 16-bit value, and the alignment as 2.
    s.MinuteColumns[Free1] = {QStringLiteral("Poids"), 300, 9, QStringLiteral("0.00"), 40000, 16777215, QString()};
    s.ColumnPlacement[0][0] = 250;
    s.ColumnPlacement[1][0] = 400;
    s.CurrentFontNames = QStringLiteral("Police absente");
    s.CurrentFontSizes = 8;
    Present([&](MinutesAttrib& d) {
        EXPECT_EQ(d.Work.ColumnDefinerWorkArray[Free1].width, 32767);
        EXPECT_EQ(d.Work.ColumnDefinerWorkArray[Free1].alignment, 2);
        // A kind out of range is dropped and its block opens as 0, meaning unused.
        EXPECT_EQ(d.Work.DisplayInRowsWorkArray[0][0], 0);
        // The list cannot show the missing font and displays another. Validating must not take
        // that displayed name for a choice, so the stored name is checked afterwards.
        EXPECT_NE(d.Combo4->currentText(), QStringLiteral("Police absente"));
        d.Command1[3]->click();
    });
    EXPECT_EQ(s.StoredColumnSets[Free1].width, 32767);
    EXPECT_EQ(s.StoredColumnSets[Free1].alignment, 2);
    EXPECT_EQ(s.ColumnPlacement[0][0], 0);
    EXPECT_EQ(s.MinuteFontNames, QStringLiteral("Police absente"));
    // The sheet takes the widest width it can show.
    EXPECT_EQ(Sheet(w).Layout().ColWidthTwips(w->BuildUp().GetTheColFromField(Free1)), 25000);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

} // namespace
