// The formula editor and the preview opened from the layout dialog, the profiles saved and loaded
// there, the drags of the displayed list through the list's own drag source, the nomenclature's
// layout, and the build-up header once a layout is applied.
#include "tests/quotewin/layouts/LayoutsFixture.h"

#include "core/Wendrix.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/MinuteLayoutProfile.h"
#include "quotefile/forms/FormulaEditor.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/layouts/PosteLayouts.h"
#include "tests/support/DragPlay.h"

#include "tests/quotewin/layouts/LayoutFields.h"

namespace {

using testsupport::LayoutsFixture;
using testsupport::NoMessageShown;
using testsupport::ScriptLog;

using namespace layoutfields;

// Works the formula editor, the preview and the profiles from inside the layout dialog, then the
// list's drags, the nomenclature's layout and the header. The editor is a second form opened by a
// click in the first: AnswerFormAs registers its script beforehand, and the script runs to its end
// inside that click, so the locals it fills are ready on the next line. Each editor script starts
// with Laid(), since the cells do not exist until the timer has run. What the editor accepts goes
// to the dialog's Work copy and reaches the slot once the dialog itself is validated.
class LayoutEditorTest : public LayoutsFixture {
protected:
    // The editor's timer has laid its sheet.
    static void Laid() { Wendrix::WaitSeconds(0.4f); }
    static sheet::Workbook& EditorBook(FormulaEditor& e) { return e.F1Book1->Book(); }
};

TEST_F(LayoutEditorTest, AFormulaTypedInTheEditorIsStoredAndComputedForEveryLine) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    QString letters, edited, stored;
    int editColumn = 0;
    int32_t fill = 0;
    Present([&](MinutesAttrib& d) {
        ClickEntry(*d.ListView1, Caption(Free1));
        d.Command1[0]->click();
        ui::TestScript::AnswerFormAs<FormulaEditor>([&](FormulaEditor& e) {
            Laid();
            EXPECT_FALSE(e.PreviewMode());
            editColumn = e.EditColumn();
            sheet::Workbook& book = EditorBook(e);
            // Row 1 of the editor's sheet carries the column letters. The quantity's are looked up
            // there, so the test does not depend on where the layout puts that column.
            for (int c = 4; c <= e.UsedColumns(); ++c)
                if (e.FieldOfColumn(c) == Qte)
                    letters = book.TextSRC(1, 1, c);
            fill = book.Formats().Resolve(book.Formats().FormatSRC(1, 2, editColumn).fill.foreground);
            // The editor opens with the cell already in edit mode, and OK is disabled until the
            // entry is finished.
            EXPECT_TRUE(e.Editing());
            EXPECT_FALSE(e.Command1->isEnabled());
            // OK while the cell is edited does nothing.
            e.Command1_Click();
            EXPECT_TRUE(e.isVisible());
            // The formula refers to row 2, the editor's sample line. If the quantity were in G,
            // the text typed would be G2*MO03.
            TypeKeys(letters + QStringLiteral("2*MO03"));
            // Return goes to whichever widget has the focus, here the cell's own editor, and ends
            // the entry so that OK can be used.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_FALSE(e.Editing());
            // With this box ticked the formula comes back with a leading @, as the expected text
            // below shows.
            e.SSCheck1->setChecked(true);
            e.Command1->click();
        });
        QTest::mouseClick(d.Text3, Qt::LeftButton);
        edited = d.Text3->text();
        // Until this click the formula exists only in the dialog's Work copy.
        d.Command1[3]->click();
    });
    // The letters are those of the build-up sheet: the formula means the same there.
    EXPECT_EQ(letters, Wendrix::GetColumnLetters(w->BuildUp().GetTheColFromField(Qte)));
    EXPECT_EQ(editColumn, w->BuildUp().GetTheColFromField(Free1));
    EXPECT_EQ(fill, 255);
    EXPECT_EQ(edited, QStringLiteral("@") + letters + QStringLiteral("2*MO03"));
    EXPECT_EQ(Slot().StoredColumnSets[Free1].formula, edited);
    ASSERT_TRUE(w->BuildUp().TheMinuteHandlesFormulas);
    // The recalculation of the columns stores the result of every line.
    ForMainOnly::WriteSpecialColumns(*w);
    // MO03 stands for hourly rate 3, so a line with quantity 2 at a rate of 40 must store 80.
    const double rate = Slot().HourlyRatesInBase[3];
    for (int line = 1; line <= 3; ++line) {
        SCOPED_TRACE(line);
        const QVariant q = Stored(w, 1, line, QStringLiteral("Quantity"));
        // A line with no stored quantity has no product to compare.
        if (!q.isValid())
            continue;
        // The result is read from the Minute table and not from the sheet, because the
        // recalculation has to store it with the line.
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT Quantity, FreeUSERNumField01 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            db::dbOpenSnapshot, {testsupport::RealisticTaskIndex(1, 1), line});
        if (!r->EOF_()) {
            EXPECT_NEAR(r->Fields(1).Value().toDouble(), r->Fields(0).Value().toDouble() * rate, 1e-6);
        }
        r->Close();
    }
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

TEST_F(LayoutEditorTest, TheEditorStartsFromAnEqualSignAndRefusesAFormulaTooLongOrReadingAHiddenColumn) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    Slot().MinuteColumns[Free1] = {QStringLiteral("X01"), 30, 4, QStringLiteral("0.00"), 1000, 16777215, QString()};
    // The slot was changed directly, so the sheet has to be bound again before the dialog and the
    // editor rely on its columns.
    ForMainOnly::RebindMinuteGrid(*w);
    QString entry, state;
    Present([&](MinutesAttrib& d) {
        ClickEntry(*d.ListView2, Caption(Free1));
        ui::TestScript::AnswerFormAs<FormulaEditor>([&](FormulaEditor& e) {
            Laid();
            // With no formula stored, the cell starts with the equal sign, so what is typed next
            // is read as a formula.
            entry = EditorBook(e).EntrySRC(1, 2, e.EditColumn());
            // 256 characters: more than the stored field holds.
            QString sum = QStringLiteral("1");
            // The text grows by two characters from a length of one, through 3 and 5 up to 255,
            // and so stops at 257.
            while (sum.size() < 256)
                sum += QStringLiteral("+1");
            TypeKeys(sum);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ui::TestScript::Answer(ui::vbOK);
            e.Command1->click();
            state = e.isVisible() ? QStringLiteral("open") : QStringLiteral("closed");
            // A column the layout hides: the line's keys in C, a column past the last one.
            for (const QString& hidden : {QStringLiteral("C2*2"), QStringLiteral("IT2+1")}) {
                // Written straight into the cell, so only the check behind OK is exercised. C is
                // column 3, just before the first layout column D, and IT is column 9 * 26 + 20 =
                // 254.
                EditorBook(e).SetFormulaSRC(1, 2, e.EditColumn(), hidden);
                // Each refusal shows its own message box, so each attempt needs an answer of its
                // own.
                ui::TestScript::Answer(ui::vbOK);
                e.Command1->click();
                state += e.isVisible() ? QStringLiteral(" open") : QStringLiteral(" closed");
            }
            // Leaves without accepting, so the formula in the slot must still be empty at the end.
            e.Command2->click();
        });
        QTest::mouseClick(d.Text3, Qt::LeftButton);
    });
    EXPECT_EQ(entry, QStringLiteral("="));
    EXPECT_EQ(state, QStringLiteral("open open open"));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList(3, QStringLiteral("Formule incorrecte !")));
    EXPECT_EQ(Slot().MinuteColumns[Free1].formula, QString());
}

TEST_F(LayoutEditorTest, ThePreviewIsTheBuildUpSheetAndItsProfilesGoAndComeBack) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    QuotationSlot& s = Slot();
    s.MinuteColumns[Free1] = {QStringLiteral("Poids"), 3, 4, QStringLiteral("0.000"), 1200, 255, QString()};
    // Two blocks are planted, one near the front at position 2 and one at position 250, so that
    // the preview is compared with blocks at both ends of the sheet.
    s.ColumnPlacement[0][0] = Kind5;
    s.ColumnPlacement[1][0] = 2;
    s.ColumnPlacement[0][1] = 103;
    s.ColumnPlacement[1][1] = 250;
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k) {
            // Widths run 1000, 1100, 1200, 1300 and the colours differ by one, so two sub-columns
            // swapped in the preview would show up as differences.
            s.RowColumnWidths[size_t(k)][size_t(r)] = int16_t(1000 + 100 * k);
            s.RowColumnColors[size_t(k)][size_t(r)] = 16777215 - k;
            s.RowColumnFormats[size_t(k)][size_t(r)] = QStringLiteral("0.0");
        }
    // The preview is compared with the real sheet, which must carry the planted layout before the
    // dialog opens.
    ForMainOnly::RebindMinuteGrid(*w);
    const PosteBuildUp& b = w->BuildUp();
    sheet::Workbook& sheetBook = Sheet(w);
    const QString profile = Folder + QStringLiteral("Mon profil.pfm");
    QStringList differences;
    QString caption;
    Present([&](MinutesAttrib& d) {
        ui::TestScript::AnswerFormAs<FormulaEditor>([&](FormulaEditor& e) {
            Laid();
            // The same form serves as preview when opened by Command2 of the dialog, and as
            // formula editor when opened from Text3.
            EXPECT_TRUE(e.PreviewMode());
            EXPECT_FALSE(e.Command1->isVisible());
            sheet::Workbook& book = EditorBook(e);
            // Runs to the larger of the two last columns, so a column present on one side only is
            // noticed.
            for (int c = 4; c <= std::max(e.UsedColumns(), b.TheLastBoundCol); ++c) {
                const auto& pf = book.Formats().FormatSRC(1, 60, c);
                const auto& sf = sheetBook.Formats().FormatSRC(1, 9000, c);
                // Each column is reduced to one line of text: field, width, number format,
                // alignment, lock and fill. A mismatch then shows both sides in full, and all of
                // them are reported together after the dialog closes.
                const QString mine = QStringLiteral("%1 w%2 %3 a%4 l%5 f%6")
                                         .arg(e.FieldOfColumn(c))
                                         .arg(book.Layout().ColWidthTwips(c))
                                         .arg(book.Formats().NumberFormatSRC(1, 60, c))
                                         .arg(pf.alignment.horizontal)
                                         .arg(pf.locked)
                                         .arg(book.Formats().Resolve(pf.fill.foreground));
                const QString theirs = QStringLiteral("%1 w%2 %3 a%4 l%5 f%6")
                                           .arg(b.GetTheStoredColInt(c))
                                           .arg(sheetBook.Layout().ColWidthTwips(c))
                                           .arg(sheetBook.Formats().NumberFormatSRC(1, 9000, c))
                                           .arg(sf.alignment.horizontal)
                                           .arg(sf.locked)
                                           .arg(sheetBook.Formats().Resolve(sf.fill.foreground));
                if (mine != theirs)
                    differences << QString::number(c) + QStringLiteral(": ") + mine + QStringLiteral(" / ") + theirs;
            }
            // The block's headings with their short names.
            EXPECT_EQ(book.Display().ColHeadingText(4), QStringLiteral("Fourniture 5\n"));
            EXPECT_EQ(book.Display().ColHeadingText(5), QStringLiteral("Fourniture 5\n(Monnaie)\n"));
            // Saved (the dialog offers to create the file), then loaded and applied.
            ui::TestScript::AnswerPaths({profile});
            ui::TestScript::Answer(ui::vbYes);
            e.Command6->click();
            // The title is read right after the save, before the load can change it. It shows "Mon
            // Profil.pfm" with a capital that the path does not have.
            caption = e.windowTitle();
            ui::TestScript::AnswerPaths({profile});
            e.Command5->click();
            EXPECT_EQ(e.Command3->text(), QStringLiteral("A&ppliquer"));
            // Changed after the load, so finding "Masse" in the dialog proves that Command3 hands
            // over the editor's Copy and does not read the file again.
            e.Copy.ColumnDefinerWorkArray[Free1].name = QStringLiteral("Masse");
            e.Command3->click();
        });
        d.Command2->click();
        EXPECT_EQ(d.Work.ColumnDefinerWorkArray[Free1].name, QStringLiteral("Masse"));
        EXPECT_TRUE(Shown(d).contains(Caption(Free1) + QStringLiteral(":") +
                                      Wendrix::GetColumnLetters(b.GetTheColFromField(Free1))));
    });
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(caption, QStringLiteral("Aperçu des minutes - Gestion des profils [Mon Profil.pfm]"));
    EXPECT_EQ(fs::ReadTextLines(profile).size(), 825);
    EXPECT_EQ(w->Layouts().SharedPFMFile(), profile);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("C:\\DEVIS\\Mon profil.pfm\r\nCe fichier n'existe pas.\r\nVoulez-vous le créer ?")});
    ui::TestScript::ClearLog();

    // A damaged profile: its message, and the editor closes without touching the layout.
    QStringList lines = fs::ReadTextLines(profile);
    // Index 1 is the file's second line, the one named in the expected message. A number belongs
    // there.
    lines[1] = QStringLiteral("abc");
    fs::WriteTextLines(profile, lines);
    bool closed = false;
    QString name;
    Present([&](MinutesAttrib& d) {
        ui::TestScript::AnswerFormAs<FormulaEditor>([&](FormulaEditor& e) {
            Laid();
            ui::TestScript::AnswerPaths({profile});
            ui::TestScript::Answer(ui::vbOK);
            e.Command5->click();
            closed = !e.isVisible();
        });
        d.Command2->click();
        name = d.Work.ColumnDefinerWorkArray[Free1].name;
    });
    EXPECT_TRUE(closed);
    // The earlier dialog was never validated, so "Masse" did not reach the slot and the new dialog
    // starts from "Poids".
    EXPECT_EQ(name, QStringLiteral("Poids"));
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Impossible de lire le fichier !\r\rErreur N°000013\r"
                                                         "Type incompatible (ligne 2 : \"abc\")")))
        << ScriptLog();
    // A cancelled file dialog changes nothing, not even the last profile.
    w->Layouts().SetSharedPFMFile(QString());
    // The remembered path was emptied just before, so a cancelled save that still recorded a file
    // would be seen.
    Present([&](MinutesAttrib& d) {
        ui::TestScript::AnswerFormAs<FormulaEditor>([&](FormulaEditor& e) {
            Laid();
            ui::TestScript::AnswerCancel();
            e.Command6->click();
            e.Command4->click();
        });
        d.Command2->click();
    });
    EXPECT_EQ(w->Layouts().SharedPFMFile(), QString());
}

TEST_F(LayoutEditorTest, AColumnDraggedInTheDisplayedListMovesThere) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    QStringList after;
    Present([&](MinutesAttrib& d) {
        ui::ListView& list = *d.ListView2;
        // The list counts its rows from one, but Qt's top-level items from zero.
        const auto centre = [&](int row) { return list.visualItemRect(list.topLevelItem(row - 1)).center(); };
        const int from = Row(list, Caption(Qte)), onto = Row(list, Caption(2));
        // The drop is prepared first, because the drag starts during the mouse move and would
        // otherwise have no target.
        testsupport::PlayDragOnto(list.viewport(), centre(onto));
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre(from));
        // Qt starts a drag only past a minimum distance, by default 10 pixels, which a move of 30
        // clears.
        QTest::mouseMove(list.viewport(), centre(from) + QPoint(0, 30));
        testsupport::StopPlayingDrags();
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre(from) + QPoint(0, 30));
        // The list is not rearranged during the drop itself, so its texts are read after a short
        // wait.
        Wendrix::WaitSeconds(0.4f);
        after = Texts(list);
        // The dragged entry is selected again.
        EXPECT_EQ(list.SelectedItem(), Row(list, Caption(Qte)));
        d.Command1[3]->click();
    });
    ASSERT_GE(after.size(), 5);
    // Dropping onto an entry inserts the dragged one just before it.
    EXPECT_EQ(after.indexOf(Caption(Qte)) + 1, after.indexOf(Caption(2)));
    EXPECT_LT(Slot().StoredColumnSets[Qte].position, Slot().StoredColumnSets[2].position);
}

TEST_F(LayoutEditorTest, TheNomenclatureHasItsOwnLayoutWithoutKindsAsColumns) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    // A kind shown as columns in the build-up must neither appear in the nomenclature's list nor
    // be lost when that layout is validated.
    Slot().ColumnPlacement[0][0] = Kind5;
    Slot().ColumnPlacement[1][0] = 250;
    w->MenuStrip(QStringLiteral("N"));
    ui::DoEvents();
    ui::TestScript::ClearLog();
    const QString user = Caption(18);
    Present([&](MinutesAttrib& d) {
        EXPECT_EQ(d.WereFromNoms, -1);
        EXPECT_FALSE(d.ListView3->isVisible());
        EXPECT_FALSE(d.Command1[6]->isVisible());
        // A kind block's heading starts with a bracket, so its absence shows that the planted kind
        // was left out.
        for (const QString& text : Texts(*d.ListView2)) {
            EXPECT_FALSE(text.startsWith(QLatin1Char('['))) << text.toStdString();
        }
        ClickEntry(*d.ListView2, user);
        d.Command1[1]->click();
        d.Command1[3]->click();
    });
    // The nomenclature's columns are stored 100 places after the build-up's: field 18 is hidden at
    // 118 while entry 18 keeps its position.
    EXPECT_EQ(Slot().StoredColumnSets[100 + 18].position, 0);
    EXPECT_GT(Slot().StoredColumnSets[18].position, 0);
    // The build-up's kinds as columns are still there.
    EXPECT_EQ(Slot().ColumnPlacement[0][0], Kind5);
    EXPECT_TRUE(w->Timer11->Enabled());
    // MinuteColumns follows the view in use, so back in the build-up field 18 must have a position
    // again.
    w->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    EXPECT_GT(Slot().MinuteColumns[18].position, 0);
}

TEST_F(LayoutEditorTest, TheHeaderShowsTheUserColumnsTitleCutToTenCharacters) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    // Ten characters of "Référence chantier" end on the space after the ninth letter. The expected
    // header trims it, while the short "Lot" passes unchanged.
    for (const auto& [title, shown] : {std::pair<const char*, const char*>{"Référence chantier", "Référence "},
                                       {"Lot", "Lot"}}) {
        SCOPED_TRACE(title);
        Slot().MinuteColumns[21].name = QString::fromUtf8(title);
        // Validating without any change is enough to have the header rebuilt from the planted
        // title.
        Present([&](MinutesAttrib& d) { d.Command1[3]->click(); });
        EXPECT_EQ(w->Info[1]->Caption(), QStringLiteral("Qté globale   Description Famille Fabricant ") +
                                             QString::fromUtf8(shown).trimmed());
    }
}

} // namespace
