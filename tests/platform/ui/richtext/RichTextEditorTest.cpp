/*
 * Drives a live RichTextEditor through its public calls, child widgets and synthetic key and mouse
 * input, then checks the outcome by parsing TextRTF with RichText::Read, reading the plain text or
 * measuring the layout. Each test builds its own editor, so no state passes between tests. Inside
 * a test the steps build on one another: edit mode comes before typing or dragging, and dialog
 * answers are registered before the dialog opens. Printing is checked from outside, by extracting
 * the text of the PDF it wrote.
 */
#include "platform/ui/richtext/RichTextEditor.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/Printer.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using ui::RichTextEditor;

// The "-" argument makes pdftotext write to standard output, which is read once the process ends
// or 20 seconds have passed. If the tool cannot be started the result is an empty string rather
// than an error, so a caller should also look for text that must be present.
QString PdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(RichTextEditor, ShowsAndGivesBackRichText) {
    RichTextEditor editor;
    const QString rtf =
        QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Texte \\b gras\\b0\\par Fin}");
    ASSERT_TRUE(editor.SetTextRTF(rtf));
    // One \par separates two paragraphs, and the plain text joins them with CR LF, not a lone LF.
    EXPECT_EQ(editor.PlainText(), QStringLiteral("Texte gras\r\nFin"));
    const ui::RichDocument d = ui::RichText::Read(editor.TextRTF());
    ASSERT_EQ(d.paragraphs.size(), 2u);
    // The format change splits the first paragraph into "Texte " and the bold "gras". The sizes
    // are asserted first because the indexing below would otherwise run past the end.
    ASSERT_EQ(d.paragraphs[0].runs.size(), 2u);
    EXPECT_TRUE(d.paragraphs[0].runs[1].format.bold);
    // What the editor gives is what it takes.
    RichTextEditor again;
    again.SetTextRTF(editor.TextRTF());
    // The comparison is with the editor's own output, not with the source string: markup may be
    // rewritten on the first pass but must be stable from then on.
    EXPECT_EQ(again.TextRTF(), editor.TextRTF());
    // A plain text is shown as it stands.
    ASSERT_TRUE(editor.SetTextRTF(QStringLiteral("simple")));
    EXPECT_EQ(editor.PlainText(), QStringLiteral("simple"));
}

TEST(RichTextEditor, EditModeAllowsTypingAndReadOnlyRefusesIt) {
    RichTextEditor editor;
    editor.show();
    // Keyboard focus belongs to the active window, so this prepares the setFocus call further
    // down.
    QApplication::setActiveWindow(&editor);
    EXPECT_TRUE(editor.ReadOnly());
    EXPECT_FALSE(editor.ButtonBar->isVisible());
    QTest::keyClicks(editor.Text, QStringLiteral("abc"));
    EXPECT_EQ(editor.PlainText(), QString());

    editor.SetEditMode(true);
    EXPECT_TRUE(editor.ButtonBar->isVisible());
    EXPECT_TRUE(editor.Ruler->isVisible());
    editor.Text->setFocus();
    QTest::keyClicks(editor.Text, QStringLiteral("abc"));
    EXPECT_EQ(editor.PlainText(), QStringLiteral("abc"));
    EXPECT_TRUE(editor.CanUndo());
    // The three letters typed in a row form a single undo step, so one Undo empties the text.
    editor.Undo();
    EXPECT_EQ(editor.PlainText(), QString());
    EXPECT_TRUE(editor.CanRedo());
    editor.Redo();
    EXPECT_EQ(editor.PlainText(), QStringLiteral("abc"));

    // Insert switches to overwriting.
    QTest::keyClick(editor.Text, Qt::Key_Home);
    QTest::keyClick(editor.Text, Qt::Key_Insert);
    EXPECT_TRUE(editor.Overwrite());
    // Home has put the cursor before "a", so overwriting turns "abc" into "Xbc"; in insert mode
    // the result would be "Xabc".
    QTest::keyClicks(editor.Text, QStringLiteral("X"));
    EXPECT_EQ(editor.PlainText(), QStringLiteral("Xbc"));
    QTest::keyClick(editor.Text, Qt::Key_Insert);
    EXPECT_FALSE(editor.Overwrite());

    // The bold button acts on the selection.
    editor.SelectAll();
    // The button is found by position: bold has to remain the first action of the bar for this to
    // hold.
    editor.ButtonBar->actions().at(0)->trigger();
    EXPECT_TRUE(ui::RichText::Read(editor.TextRTF()).paragraphs[0].runs[0].format.bold);
}

TEST(RichTextEditor, FindAndReplace) {
    RichTextEditor editor;
    editor.SetEditMode(true);
    editor.SetPlainText(QStringLiteral("Mur en béton, mur en brique, MUR"));
    EXPECT_TRUE(editor.FindNext(QStringLiteral("mur")));
    EXPECT_EQ(editor.Text->textCursor().selectionStart(), 0);
    EXPECT_TRUE(editor.FindNext(QStringLiteral("mur")));
    // The search continues after the previous match: "Mur" is at 0 and the next one at 14, case
    // being ignored by default.
    EXPECT_EQ(editor.Text->textCursor().selectionStart(), 14);
    // With case respected only "MUR" lies ahead, which does not match. The search does not wrap
    // round, or it would find the "mur" at 14 again.
    EXPECT_FALSE(editor.FindNext(QStringLiteral("mur"), true));
    EXPECT_EQ(editor.ReplaceAll(QStringLiteral("mUr"), QStringLiteral("cloison"), true), 0);
    // All three occurrences are replaced although the cursor stands at the second, so the
    // replacement covers the whole text. The single Undo below takes back all three together.
    EXPECT_EQ(editor.ReplaceAll(QStringLiteral("mur"), QStringLiteral("cloison")), 3);
    EXPECT_EQ(editor.PlainText(), QStringLiteral("cloison en béton, cloison en brique, cloison"));
    editor.Undo();
    EXPECT_EQ(editor.PlainText(), QStringLiteral("Mur en béton, mur en brique, MUR"));

    // The dialog drives the same operations and tells when nothing is left.
    ui::TestScript::AnswerFormAs<ui::RichTextFindDialog>([](ui::RichTextFindDialog& d) {
        d.FindText->setText(QStringLiteral("brique"));
        d.ReplaceText->setText(QStringLiteral("pierre"));
        d.ReplaceAllButton->click();
        EXPECT_EQ(d.Status->text(), QStringLiteral("1 remplacement(s)."));
        d.FindText->setText(QStringLiteral("verre"));
        d.FindNextButton->click();
        EXPECT_EQ(d.Status->text(), QStringLiteral("Texte introuvable."));
        d.CloseButton->click();
    });
    editor.ShowFindDialog(true);
    EXPECT_EQ(editor.PlainText(), QStringLiteral("Mur en béton, mur en pierre, MUR"));
}

TEST(RichTextEditor, CharacterDialogAppliesToTheSelection) {
    RichTextEditor editor;
    editor.SetEditMode(true);
    editor.SetPlainText(QStringLiteral("mot"));
    editor.SelectAll();
    // The answer is registered first and runs while ShowCharacterDialog has the form open; the
    // checks after that call see the applied result.
    ui::TestScript::AnswerFormAs<ui::RichTextCharacterDialog>([](ui::RichTextCharacterDialog& d) {
        d.FontSize->setValue(16);
        d.Italic->setChecked(true);
        d.Colour->setCurrentIndex(10); // Rouge
        d.OkButton->click();
    });
    editor.ShowCharacterDialog();
    const ui::RichCharFormat f = ui::RichText::Read(editor.TextRTF()).paragraphs[0].runs[0].format;
    EXPECT_EQ(f.size, 16);
    EXPECT_TRUE(f.italic);
    EXPECT_EQ(f.color, QColor(255, 0, 0));
}

TEST(RichTextEditor, ZoomStaysWithinItsRange) {
    RichTextEditor editor;
    struct Case {
        int set, expected;
    };
    // Values outside the range give 100 rather than the nearest bound. Because 24 comes right
    // after 200, its result of 100 also shows that the previous zoom is not simply kept.
    for (const Case& c : {Case{30, 30}, Case{200, 200}, Case{24, 100}, Case{201, 100}, Case{75, 75}}) {
        editor.SetZoom(c.set);
        EXPECT_EQ(editor.Zoom(), c.expected) << c.set;
    }
    editor.SetZoom(50);
    // Toggling goes to 100 and remembers the zoom it left, so the second call returns to 50.
    editor.ToggleZoom();
    EXPECT_EQ(editor.Zoom(), 100);
    editor.ToggleZoom();
    EXPECT_EQ(editor.Zoom(), 50);
}

TEST(RichTextEditor, PageBreaksCountAndPrintPageByPage) {
    ui::Printer printer;
    printer.Select(ui::Printer::PdfPrinterName);
    RichTextEditor editor;
    editor.SetEditMode(true);
    editor.SetPlainText(QStringLiteral("Première page"));
    // The break goes in at the cursor, which therefore has to be behind the first page's text.
    editor.Text->moveCursor(QTextCursor::End);
    editor.InsertPageBreak();
    editor.Text->insertPlainText(QStringLiteral("Seconde page"));
    EXPECT_EQ(editor.PageCount(&printer), 2);
    // The break is stored as a property of the paragraph that follows it, not as a character in
    // the text.
    EXPECT_TRUE(ui::RichText::Read(editor.TextRTF()).paragraphs.back().pageBreakBefore);

    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("texte.pdf"));
    printer.SetOutputFile(file);
    // Page numbers start at 1 and both ends are included, so 2, 2 prints the second page alone.
    editor.PrintPages(printer, 2, 2);
    const QString text = PdfText(file);
    // This check also guards the next one, which would pass on an empty extraction.
    EXPECT_TRUE(text.contains(QStringLiteral("Seconde page"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Première page")));
}

TEST(RichTextEditor, CarriedSettingsGoToAnEmptyTextAndComeBack) {
    RichTextEditor editor;
    editor.SetEditMode(true);
    RichTextEditor::CarriedSettings s;
    s.size = 12;
    s.bold = true;
    s.underline = true;
    // On an empty text the settings become the format of what is typed next, which is why they are
    // applied before the key clicks.
    editor.ApplyCarriedSettings(s);
    editor.Text->setFocus();
    QTest::keyClicks(editor.Text, QStringLiteral("texte"));
    const RichTextEditor::CarriedSettings back = editor.TakeCarriedSettings();
    EXPECT_EQ(back.size, 12);
    EXPECT_TRUE(back.bold);
    EXPECT_FALSE(back.italic);
    EXPECT_TRUE(back.underline);
    // A text that already holds something keeps its own look.
    RichTextEditor::CarriedSettings other;
    other.size = 20;
    editor.ApplyCarriedSettings(other);
    // The text is no longer empty, so the size of 20 is ignored and 12 is read back.
    EXPECT_EQ(editor.TakeCarriedSettings().size, 12);
}

// Texts of their own sizes zoom like the rest: the layout grows with the zoom while the text
// keeps what it stores.
TEST(RichTextEditor, ZoomScalesTextsOfTheirOwnSizeAndKeepsTheText) {
    RichTextEditor editor;
    // The width matters: a title that wrapped at 200 % would gain a line and upset the height
    // ratio.
    editor.resize(600, 400);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\li720\\f0\\fs48 Grand "
                                       "titre\\par\\fs16 petit texte\\par}");
    // \fs counts half-points, so the title is 24 pt and the small text 8 pt. Both sizes are
    // explicit, so changing only a default font would not scale them.
    ASSERT_TRUE(editor.SetTextRTF(rtf));
    const QString stored = editor.TextRTF();
    QTextDocument* document = editor.Text->document();
    const auto measure = [&] {
        const QTextBlock first = document->begin();
        return document->documentLayout()->blockBoundingRect(first);
    };
    const QRectF at100 = measure();
    const qreal x100 = at100.x();
    const bool couldUndo = editor.CanUndo();
    editor.SetZoom(200);
    const QRectF at200 = measure();
    EXPECT_NEAR(at200.height() / at100.height(), 2.0, 0.15);
    // The document's margin scales as well.
    EXPECT_NEAR(at200.x(), 2 * x100, 0.5);
    editor.SetZoom(50);
    // Going straight from 200 to 50 must give half the height at 100, so scaling starts from the
    // stored sizes and does not build on the previous zoom.
    EXPECT_NEAR(measure().height() / at100.height(), 0.5, 0.1);
    EXPECT_EQ(editor.TextRTF(), stored) << "the zoom changes nothing of the text";
    EXPECT_EQ(editor.CanUndo(), couldUndo) << "nothing to undo comes from the zoom";
    editor.SetZoom(100);
    EXPECT_NEAR(measure().height(), at100.height(), 0.5);
    EXPECT_NEAR(document->documentLayout()->blockBoundingRect(document->begin()).x(), x100, 0.5);
}

// The ruler's markers follow the mouse and set the paragraph's indents, as one step of undo.
TEST(RichTextEditor, RulerMarkersDragTheIndentsOfTheSelection) {
    RichTextEditor editor;
    editor.resize(700, 400);
    editor.SetEditMode(true);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_TRUE(editor.SetTextRTF(QStringLiteral("{\\rtf1\\ansi\\pard un\\par deux\\par trois\\par}")));
    ui::RichTextRuler* ruler = editor.Ruler;
    ASSERT_TRUE(ruler->isVisible());
    QTextCursor cursor(editor.Text->document());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor); // paragraphs 1 and 2
    // The selection ends at the very start of paragraph 2, without any of its characters, yet that
    // paragraph counts as selected.
    editor.Text->setTextCursor(cursor);

    auto drag = [&](ui::RichTextRuler::Marker marker, int dx) {
        // The marker's position is asked for on each drag because earlier drags have moved it.
        // MarkerAt then confirms that a press there would grab this marker and not a neighbour.
        const QPoint from = ruler->MarkerPoint(marker);
        ASSERT_EQ(ruler->MarkerAt(from), marker);
        QTest::mousePress(ruler, Qt::LeftButton, {}, from);
        QTest::mouseMove(ruler, from + QPoint(dx / 2, 0));
        QTest::mouseMove(ruler, from + QPoint(dx, 0));
        QTest::mouseRelease(ruler, Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    // 1 cm = 567 twips; at 100 % a pixel is 15 twips.
    const int cm = static_cast<int>(std::lround(1440 / 2.54 / 15));
    drag(ui::RichTextRuler::LeftIndentMarker, 2 * cm);
    int left = 0, first = 0, right = 0;
    editor.SelIndents(left, first, right);
    // A centimetre rounds to 38 pixels, so two give 76 * 15 = 1140 twips against the exact 1134;
    // the tolerance of 15 is one pixel.
    EXPECT_NEAR(left, 1134, 15);
    EXPECT_NEAR(first, -1134, 15) << "the first line stays where it was";
    drag(ui::RichTextRuler::FirstIndentMarker, 3 * cm);
    editor.SelIndents(left, first, right);
    EXPECT_NEAR(left, 1134, 15);
    // The first-line indent is relative to the left one. The marker started at 0 and moved 3 cm,
    // so the sum is about 1701 while the left indent stays put.
    EXPECT_NEAR(left + first, 1701, 15);
    drag(ui::RichTextRuler::RightIndentMarker, -cm);
    editor.SelIndents(left, first, right);
    EXPECT_NEAR(right, 567, 15);
    // A marker dragged past the column's start stops there.
    drag(ui::RichTextRuler::LeftIndentMarker, -20 * cm);
    editor.SelIndents(left, first, right);
    EXPECT_EQ(left, 0);
    EXPECT_GE(left + first, 0);

    const ui::RichDocument d = ui::RichText::Read(editor.TextRTF());
    ASSERT_EQ(d.paragraphs.size(), 3u);
    EXPECT_NEAR(d.paragraphs[1].rightIndent, 567, 15);
    EXPECT_EQ(d.paragraphs[2].rightIndent, 0) << "outside the selection nothing changes";
    // Half-way through that drag the left indent had already stopped at 0, so returning to 1134
    // requires the whole drag to be undone, not just its last mouse move.
    editor.Undo();
    editor.SelIndents(left, first, right);
    EXPECT_NEAR(left, 1134, 15) << "each drag is one step of undo";

    // Read-only texts keep their indents.
    editor.SetReadOnly(true);
    const QPoint from = ruler->MarkerPoint(ui::RichTextRuler::RightIndentMarker);
    QTest::mousePress(ruler, Qt::LeftButton, {}, from);
    QTest::mouseMove(ruler, from - QPoint(cm, 0));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, from - QPoint(cm, 0));
    int right2 = 0;
    editor.SelIndents(left, first, right2);
    // The value read after the undo serves as the baseline; a drag that took effect would have
    // added about another 567 twips.
    EXPECT_EQ(right2, right);
}

} // namespace
