// The long text window on real bases: the chunked storage and its read-back, the recording in edit
// mode only and only of a changed text, the zoom, the carried character settings, printing by page
// to the PDF printer, the colours and the undo states of the Edit menu.
#include "tests/bases/articles/SideWindowFixture.h"

#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/Printer.h"
#include "tests/platform/ui/print/PdfText.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>

namespace {

using ui::TestScript;
using namespace testsupport;

// Recording happens when the text window loses activation. The tests therefore type into it,
// activate the grid's window with Activate(w->window()) and then read the database; a read placed
// before that activation would still find the old field.
class LongTextTest : public SideWindowTest {
protected:
    // Null until a test opens an article; OpenText fills it together with path, and the reads
    // through Stored need both to belong to the same base.
    ListArtMatrix* w = nullptr;
    QString path;

    // Makes a fresh base, opens its article in edit mode or in consultation, and brings up the
    // text window as the active one. The log is cleared last, so a later check on messages judges
    // just what the test itself does. A null result means the article or its window did not open,
    // hence the ASSERT_NE in each caller.
    AuxWProc* OpenText(const QString& description, bool edit) {
        path = MakeAttachmentBase();
        w = OpenOnArticle(QStringLiteral("Annexes.zxb"), description, edit);
        if (!w)
            return nullptr;
        Press(*w, "ID_Text");
        Activate(LongText());
        TestScript::ClearLog();
        return LongText();
    }
    // The caret goes to the end first, so the typed text is appended to what the window shows. The
    // keys are sent to whichever widget has the focus, which is why the window is activated and
    // the editor focused before.
    static void Type(AuxWProc& t, const QString& text) {
        Activate(&t);
        t.VisualWriter1->Text->setFocus();
        QTextCursor end = t.VisualWriter1->Text->textCursor();
        end.movePosition(QTextCursor::End);
        t.VisualWriter1->Text->setTextCursor(end);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // Reads the field back through an editor of its own, independent of the window under test. The
    // blanks that fill up the last chunk are trimmed before the rich text is parsed.
    QString StoredPlain(const QString& description) {
        ui::RichTextEditor read;
        read.SetTextRTF(Stored(path, description, QStringLiteral("DataTextString")).toString().trimmed());
        return read.PlainText();
    }
};

TEST_F(LongTextTest, TheTextIsStoredInChunksOfOneHundredAndTwentyEightAndReadBackAsItWas) {
    // The text has 7 + 291 + 1 = 299 characters, so it needs three chunks of 128, which gives 3 x
    // 128 = 384. The rest is blanks, and from position 300 on 84 of them remain.
    const QString rtf300 = QStringLiteral("{\\rtf1 ") + QString(291, QLatin1Char('x')) + QLatin1Char('}');
    const QString stored = AuxWProcRules::StoredText(rtf300, QStringLiteral("xxx"));
    EXPECT_EQ(stored.size(), 384);
    EXPECT_EQ(stored.mid(300), QString(84, QLatin1Char(' ')));
    EXPECT_EQ(AuxWProcRules::TextOfRecords(stored.toLatin1()), rtf300);
    // The second argument is the plain text. When it holds nothing but blanks and line breaks
    // nothing is stored, although the rich text itself is not empty.
    EXPECT_EQ(AuxWProcRules::StoredText(QStringLiteral("{\\rtf1 \\par }"), QStringLiteral("   \r\n ")), QString());
    // A text that exactly fills one chunk gets no further chunk of blanks.
    EXPECT_EQ(AuxWProcRules::StoredText(QString(128, QLatin1Char('r')), QStringLiteral("r")).size(), 128);
    // What follows a NUL is not text.
    EXPECT_EQ(AuxWProcRules::TextOfRecords(QByteArray("  {\\rtf1 a}\0reste", 18)), QStringLiteral("{\\rtf1 a}"));

    AuxWProc* t = OpenText(QStringLiteral("Texte"), true);
    ASSERT_NE(t, nullptr) << ScriptLog();
    EXPECT_EQ(t->windowTitle(), QStringLiteral("EDITION : Texte"));
    EXPECT_EQ(t->VisualWriter1->PlainText(), QStringLiteral("Un long texte"));
    EXPECT_FALSE(t->VisualWriter1->ReadOnly());
    EXPECT_TRUE(t->VWRuler1->isVisible());
    EXPECT_TRUE(t->VWButtonBar1->isVisible());
    EXPECT_TRUE(t->Picture2->isVisible());
    Type(*t, QStringLiteral(" de plus"));
    Activate(w->window());
    const QString field = Stored(path, QStringLiteral("Texte"), QStringLiteral("DataTextString")).toString();
    // The whole field is a multiple of 128, whatever length the editor's rich text has.
    EXPECT_EQ(field.size() % 128, 0);
    EXPECT_EQ(StoredPlain(QStringLiteral("Texte")), QStringLiteral("Un long texte de plus"));

    // Blanks only: an empty field.
    Activate(t);
    // Deleting everything and typing three blanks leaves a changed text with no visible character,
    // which must reach the base as an empty field and not as rich text around blanks.
    t->EditSelectAll();
    t->EditDeleteProc();
    Type(*t, QStringLiteral("   "));
    Activate(w->window());
    EXPECT_EQ(Stored(path, QStringLiteral("Texte"), QStringLiteral("DataTextString")).toString(), QString());
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// Three reasons for not writing are taken in turn: a field the editor cannot read, a text nobody
// touched, and consultation.
TEST_F(LongTextTest, NothingIsWrittenInConsultationNorForAnUnchangedOrUnreadableText) {
    const QString base = MakeAttachmentBase();
    AddArticle(base, With(Keys(QStringLiteral("Brut")),
                          {{QStringLiteral("DataTextString"), QStringLiteral("pas du texte riche")}}));
    path = base;
    w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Brut"), true);
    ASSERT_NE(w, nullptr);
    Press(*w, "ID_Text");
    AuxWProc* t = LongText();
    ASSERT_NE(t, nullptr);
    // The field is not rich text, so the editor stays empty. Were that emptiness recorded on
    // leaving, the original content would be lost.
    EXPECT_TRUE(t->VisualWriter1->PlainText().isEmpty());
    Activate(t);
    Activate(w->window());
    EXPECT_EQ(Stored(path, QStringLiteral("Brut"), QStringLiteral("DataTextString")).toString(),
              QStringLiteral("pas du texte riche"));

    // From here on the article is seen in consultation: the text window comes up read-only and
    // without its menu bar.
    ClickTool(*w, QStringLiteral("ID_Large"));
    GoTo(*w, QStringLiteral("Texte"));
    const QString before = Stored(path, QStringLiteral("Texte"), QStringLiteral("DataTextString")).toString();
    Press(*w, "ID_Text");
    t = LongText();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->VisualWriter1->ReadOnly());
    EXPECT_FALSE(t->MenuBar->isVisible());
    // The editor's own lock is lifted by hand so that the key really changes the text. The field
    // must still keep its content, which shows that the recording itself depends on the mode and
    // not just on the editor refusing keys.
    t->VisualWriter1->Text->setReadOnly(false);
    Type(*t, QStringLiteral("!"));
    Activate(w->window());
    EXPECT_EQ(Stored(path, QStringLiteral("Texte"), QStringLiteral("DataTextString")).toString(), before);
}

TEST_F(LongTextTest, AFailedRecordingIsToldAndTheTextStaysInTheWindow) {
    AuxWProc* t = OpenText(QStringLiteral("Texte"), true);
    ASSERT_NE(t, nullptr) << ScriptLog();
    Type(*t, QStringLiteral(" perdu ?"));
    // A second workspace keeps a transaction open on the same base. Its update concerns another
    // article, yet it is enough to make the recording of this text fail.
    auto other = db::Engine::Instance().CreateWorkspace(QStringLiteral("other"));
    auto d = other->OpenDatabase(path);
    other->BeginTrans();
    d->Execute(QStringLiteral("UPDATE Articles SET Unit = 'l' WHERE Description = 'Nu'"));
    // The answer is queued before the deactivation, because the message box appears during it.
    TestScript::Answer(ui::vbOK);
    Activate(w->window());
    // The rollback frees the base, so the later deactivation can write.
    other->Rollback();
    d->Close();
    other->Close();
    EXPECT_TRUE(MessageShownStartingWith(QStringLiteral("Le texte de l'article n'a pu être enregistré.\r\r"))) << ScriptLog();
    EXPECT_EQ(StoredPlain(QStringLiteral("Texte")), QStringLiteral("Un long texte"));
    EXPECT_EQ(t->VisualWriter1->PlainText(), QStringLiteral("Un long texte perdu ?"));
    // The text still counts as changed after the failure; this is what makes the next deactivation
    // try again.
    EXPECT_TRUE(t->TextChanged());
    // The next deactivation writes it.
    Activate(t);
    Activate(w->window());
    EXPECT_EQ(StoredPlain(QStringLiteral("Texte")), QStringLiteral("Un long texte perdu ?"));
}

TEST_F(LongTextTest, TheZoomComesFromTheMenuTheRightButtonAndTheSettingWithinItsRange) {
    // Set before the window opens, which takes its zoom from this setting. 250 is outside the
    // range, so the window falls back to 100 and writes 100 back into the setting.
    ArticleTextZoom = 250;
    AuxWProc* t = OpenText(QStringLiteral("Texte"), true);
    ASSERT_NE(t, nullptr) << ScriptLog();
    EXPECT_EQ(t->VisualWriter1->Zoom(), 100);
    EXPECT_EQ(ArticleTextZoom, 100);
    EXPECT_TRUE(t->mnuZoom[3]->isChecked());
    t->mnuZoom[1]->trigger();
    EXPECT_EQ(t->VisualWriter1->Zoom(), 50);
    EXPECT_EQ(ArticleTextZoom, 50);
    EXPECT_TRUE(t->mnuZoom[1]->isChecked());
    QWidget* text = t->VisualWriter1->Text->viewport();
    // The right button switches between 100 and the zoom used before: from 50 it goes to 100, and
    // a second click returns to 50. The setting and the menu's check mark follow.
    QTest::mouseClick(text, Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(t->VisualWriter1->Zoom(), 100);
    QTest::mouseClick(text, Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(ArticleTextZoom, 50);
    EXPECT_TRUE(t->mnuZoom[1]->isChecked());
    // A zoom other than 100 chosen in the menu sends the next click to 100 again.
    t->mnuZoom[4]->trigger();
    QTest::mouseClick(text, Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(ArticleTextZoom, 100);
    EXPECT_TRUE(t->mnuZoom[3]->isChecked());
}

TEST_F(LongTextTest, AnEmptyTextTakesTheCharacterSettingsLastUsedInTheWindow) {
    AuxWProc* t = OpenText(QStringLiteral("Texte"), true);
    ASSERT_NE(t, nullptr) << ScriptLog();
    // The format is set on the selection, so the whole text is selected before the size and the
    // bold are changed.
    t->EditSelectAll();
    ui::RichCharFormat f = t->VisualWriter1->SelFormat();
    f.size = 14;
    f.bold = true;
    t->VisualWriter1->SetSelFormat(f);
    Activate(w->window());
    // Leaving the window carries the character settings over to the globals that an empty text
    // starts from.
    EXPECT_EQ(ArticleTextFontSize, 14);
    EXPECT_EQ(ArticleTextSetting6, 1);
    // The first press closes the window, and the one after the move opens it on an article that
    // has no text.
    Press(*w, "ID_Text");
    GoTo(*w, QStringLiteral("Nu"));
    Press(*w, "ID_Text");
    t = LongText();
    ASSERT_NE(t, nullptr);
    Activate(t);
    EXPECT_EQ(t->VisualWriter1->SelFormat().size, 14);
    EXPECT_TRUE(t->VisualWriter1->SelFormat().bold);
}

TEST_F(LongTextTest, APageRangeIsPrintedAndTheColourDialogChangesOnlyWhatItMust) {
    AuxWProc* t = OpenText(QStringLiteral("Texte"), true);
    ASSERT_NE(t, nullptr) << ScriptLog();
    t->VisualWriter1->SetPlainText(QString());
    for (int p = 1; p <= 3; ++p) {
        t->VisualWriter1->Text->insertPlainText(QStringLiteral("Page %1").arg(p));
        // A break is inserted between pages and not after the last one, otherwise there would be a
        // fourth page.
        if (p < 3)
            t->VisualWriter1->InsertPageBreak();
    }
    ASSERT_EQ(t->VisualWriter1->PageCount(), 3);
    ui::Printer& printer = ui::ThePrinter();
    printer.Select(ui::Printer::PdfPrinterName);
    const QString pdf = fs::ToNative(TempFolder) + QStringLiteral("/texte.pdf");
    printer.SetOutputFile(pdf);
    ui::PrinterChoice choice;
    choice.printerName = QStringLiteral("PDF");
    choice.pageRange = true;
    choice.fromPage = 2;
    choice.toPage = 3;
    // The printer dialog's answer is queued before the menu entry runs. Pages 2 to 3 give a PDF of
    // two pages whose first one carries "Page 2".
    TestScript::AnswerValue(choice.ToVariant());
    t->mnuFile_Click(8);
    EXPECT_EQ(printtest::PdfPages(pdf), 2);
    EXPECT_TRUE(printtest::PdfText(pdf, 1, 1).contains(QStringLiteral("Page 2")));
    // Cancelled, nothing is printed; any other entry of the File menu does nothing.
    QFile::remove(pdf);
    TestScript::AnswerCancel();
    t->PrintText();
    t->mnuFile_Click(3);
    EXPECT_FALSE(QFile::exists(pdf));

    t->EditSelectAll();
    TestScript::AnswerCancel();
    // An invalid colour means that the text has none of its own. Cancelling leaves it so, and so
    // does choosing black, since black is already what shows. Argument 1 sets the text's colour
    // and 2 its background.
    t->FormatColorProc(1);
    EXPECT_FALSE(t->VisualWriter1->SelFormat().color.isValid());
    TestScript::AnswerValue(QColor(Qt::black));
    t->FormatColorProc(1);
    EXPECT_FALSE(t->VisualWriter1->SelFormat().color.isValid()) << "the colour in force changes nothing";
    TestScript::AnswerValue(QColor(Qt::red));
    t->FormatColorProc(1);
    EXPECT_EQ(t->VisualWriter1->SelFormat().color, QColor(Qt::red));
    TestScript::AnswerValue(QColor(Qt::yellow));
    t->FormatColorProc(2);
    EXPECT_EQ(t->VisualWriter1->SelFormat().background, QColor(Qt::yellow));
}

TEST_F(LongTextTest, TheEditMenuOffersUndoAndRedoAsTheEditorCan) {
    AuxWProc* t = OpenText(QStringLiteral("Texte"), true);
    ASSERT_NE(t, nullptr) << ScriptLog();
    // The states are refreshed when the menu is about to show, so the signal is emitted by hand
    // before each check. Loading the article's text leaves nothing to undo.
    emit t->mnuEdit->aboutToShow();
    EXPECT_FALSE(t->mnuUndo->isEnabled());
    EXPECT_FALSE(t->mnuRedo->isEnabled());
    Type(*t, QStringLiteral("x"));
    emit t->mnuEdit->aboutToShow();
    EXPECT_TRUE(t->mnuUndo->isEnabled());
    EXPECT_FALSE(t->mnuRedo->isEnabled());
    t->mnuUndo->trigger();
    emit t->mnuEdit->aboutToShow();
    EXPECT_TRUE(t->mnuRedo->isEnabled());
    EXPECT_EQ(t->VisualWriter1->PlainText(), QStringLiteral("Un long texte"));
}

} // namespace
