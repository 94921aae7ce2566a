// The dialogs of the update: the choice of bases and fields of the quotation's update, the line
// update dialog and its masks, and the list of errors with its print; the whole update driven
// from the data menu.
#include "tests/quotewin/update/UpdateFixture.h"

#include "platform/basic/Strings.h"
#include "platform/fs/FileLock.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/richtext/RichTextEditor.h"
#include "quotefile/forms/UDTErrors.h"
#include "quotewin/update/SUdtLines.h"
#include "quotewin/update/Transfer.h"
#include "quotewin/update/UpdateChoices.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTextEdit>

namespace {

using namespace testsupport;
using ui::TestScript;

// Drives the update's three windows without a user: answers are queued in TestScript first, then a
// button or handler is called, and the outcome is read from messages, boxes and files. Transfer
// leaves its result in the file at ChoicesPath(), SUdtLines in the global masks and DialogText1,
// and UDTErrors takes its text from ReportPath(). An answer must be queued before the call that
// shows its message, since that call returns only once the message is answered.
class UpdateDialogsTest : public UpdateFixture {
protected:
    void TearDown() override {
        // These globals outlive the dialogs and the test. Left set, they would give the next
        // test's line dialog the last confirmed boxes instead of its defaults, or leave Transfer
        // in its automatic mode.
        RecognitionFieldsMask = 0;
        UpdateFieldsMask = 0;
        DialogText1.clear();
        DialogText4.clear();
        UpdateFixture::TearDown();
    }
    // Joins the five texts and the icon number of a row, counted from 1, into one list, so that a
    // single comparison covers the whole row and a failure prints it.
    static QStringList RowOf(const ui::ListView& list, int i) {
        return {list.Text(i, 1), list.Text(i, 2), list.Text(i, 3), list.Text(i, 4), list.Text(i, 5),
                QString::number(list.SmallIcon(i))};
    }
};

// Five bases give three rows. "Ancien [0305]" has an issue in its name but lies in folder 3, and
// is left out; the two issues of "Plomberie" in folder 9 share one row.
TEST_F(UpdateDialogsTest, TheListShowsLocalBasesAndEachWebFamilyOnItsNewestIssue) {
    MakeBase(3, QStringLiteral("Local.zxb"));
    MakeBase(3, QStringLiteral("Ancien [0305].zxb"));
    MakeBase(9, QStringLiteral("Plomberie [0305].zxb"));
    MakeBase(9, QStringLiteral("Plomberie [1204].zxb"));
    MakeBase(10, QStringLiteral("Tarif.zxb"));
    Transfer t;
    t.FillDatabaseList();
    ui::ListView& available = *t.ListView1;
    ASSERT_EQ(available.Count(), 3);
    const QString local = QStringLiteral("03 - ") + basic::ProperCase(QStringLiteral("Local.zxb"));
    const QString tarif = QStringLiteral("10 - ") + basic::ProperCase(QStringLiteral("Tarif.zxb"));
    EXPECT_EQ(RowOf(available, 1), (QStringList{local, QStringLiteral("NC (base locale)"), QString(), local,
                                                QStringLiteral("0"), QStringLiteral("1")}));
    EXPECT_EQ(RowOf(available, 2), (QStringList{tarif, QStringLiteral("NC (base locale)"), QString(), tarif,
                                                QStringLiteral("0"), QStringLiteral("1")}));
    // The issue reads month then year: [0305] is March 2005 and [1204] December 2004, so comparing
    // the digits as they stand would pick the wrong one. The fifth column puts the year first,
    // 2005 * 10000 + 3 = 20050003. The first column drops the issue, while the fourth keeps the
    // name of the file really meant.
    EXPECT_EQ(RowOf(available, 3),
              (QStringList{QStringLiteral("09 - ") + basic::ProperCase(QStringLiteral("Plomberie.zxb")),
                           QStringLiteral("mars 2005"), QString(),
                           QStringLiteral("09 - ") + basic::ProperCase(QStringLiteral("Plomberie [0305].zxb")),
                           QString::number(2005 * 10000 + 3), QStringLiteral("2")}));
    // A local base of the Intranet folder is no Intranet base.
    t.Command1_Click(7);
    // Button 7 moves nothing although Tarif.zxb lies in folder 10: without an issue in its name it
    // was listed with icon 1, as a local base.
    EXPECT_EQ(t.ListView2->Count(), 0);
    t.Command1_Click(6);
    // Button 6 takes the web row alone, known by its icon 2; button 2 then takes the two that
    // remain.
    ASSERT_EQ(t.ListView2->Count(), 1);
    EXPECT_EQ(t.ListView2->SmallIcon(1), 2);
    t.Command1_Click(2);
    EXPECT_EQ(t.ListView2->Count(), 3);
    EXPECT_EQ(available.Count(), 0);
    // Everything back, then nothing chosen: the dialog stays and writes nothing.
    t.Command1_Click(3);
    EXPECT_EQ(available.Count(), 3);
    TestScript::Answer(ui::vbOK);
    t.Command1[4]->click();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Vous n'avez sélectionné aucune base !")});
    EXPECT_FALSE(fs::FileExists(ChoicesPath()));
}

// The steps build on each other: the boxes left ticked by each part are the starting point of the
// next, and the file read at the end is the sum of them all.
TEST_F(UpdateDialogsTest, TheBoxesKeepOneRecognitionAndOneFieldAndWarnOnceAboutCopies) {
    MakeBase(3, QStringLiteral("Local.zxb"));
    Transfer t;
    t.FillDatabaseList();
    // The first five recognition boxes start ticked, so these clicks untick four of them. A copy
    // box opens only once its field no longer serves to recognise the article.
    for (int i = 0; i < 4; ++i) {
        t.Recognise[size_t(i)]->click();
        EXPECT_TRUE(t.CopyBack[size_t(i)]->isEnabled());
    }
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    // This would untick the last recognition field: the box ticks itself again after the message,
    // and its copy box stays closed.
    t.Recognise[4]->click();
    EXPECT_TRUE(t.Recognise[4]->isChecked());
    EXPECT_FALSE(t.CopyBack[4]->isEnabled());
    const auto refused = TestScript::Messages();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, QStringLiteral("Il est nécessaire de disposer d'au moins un champ identifiant !"));
    EXPECT_EQ(refused[0].titleKind(), ui::TitleKind::Empty);

    TestScript::ClearLog();
    // One answer for two clicks: the first copy box asks, the second must pass without a question.
    TestScript::Answer(ui::vbYes);
    t.CopyBack[0]->click();
    t.CopyBack[2]->click();
    const auto warnings = TestScript::Messages();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("ATTENTION"));
    EXPECT_EQ(warnings[0].defaultButton, ui::vbDefaultButton2);
    EXPECT_TRUE(warnings[0].text.endsWith(QStringLiteral("\r\rSouhaitez-vous néanmoins continuer ?")));
    // Ticking a recognition box again takes its copy away.
    t.Recognise[2]->click();
    EXPECT_FALSE(t.CopyBack[2]->isChecked());
    EXPECT_FALSE(t.CopyBack[2]->isEnabled());

    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    // Only ticked boxes are clicked, as a click on an empty one would tick it. Going in order, the
    // last one left is box 6, whose click is refused.
    for (QCheckBox* box : t.SSCheck1)
        if (box->isChecked())
            box->click();
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Il est nécessaire de disposer d'au moins un champ de mise à jour !")});
    EXPECT_TRUE(t.SSCheck1[6]->isChecked());

    t.Command1_Click(2);
    t.Command1[4]->click();
    const QString local = QStringLiteral("03 - ") + basic::ProperCase(QStringLiteral("Local.zxb"));
    // Seventeen flags come before the bases: five recognition fields, five copies, seven update
    // fields. Here Y stands at 3 (ticked again), 5 (refused), 6 (the copy of field 0) and 17
    // (refused); the copy of field 2, at 8, went back to N when its recognition box was ticked.
    EXPECT_EQ(fs::ReadTextLines(ChoicesPath()),
              (QStringList{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("Y"), QStringLiteral("N"),
                           QStringLiteral("Y"), QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("N"),
                           QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                           QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                           QStringLiteral("Y"), local}));
}

// With this text set, the timer's handler chooses and confirms by itself. It is called directly,
// so the test does not wait for the timer.
TEST_F(UpdateDialogsTest, AutomaticModificationsChooseTheLocalBasesOrWriteNothing) {
    DialogText4 = QStringLiteral("MODIFAUTO");
    {
        Transfer t;
        t.FillDatabaseList();
        TestScript::Answer(ui::vbOK);
        t.Timer1_Timer();
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Vous n'avez sélectionné aucune base !")});
        EXPECT_FALSE(fs::FileExists(ChoicesPath()));
        // With no local base the dialog closes as rejected, whereas the confirm button pressed by
        // hand leaves it open.
        EXPECT_EQ(t.result(), QDialog::Rejected);
    }
    MakeBase(3, QStringLiteral("Local.zxb"));
    MakeBase(9, QStringLiteral("Web [0305].zxb"));
    Transfer t;
    t.FillDatabaseList();
    t.Timer1_Timer();
    const QStringList lines = fs::ReadTextLines(ChoicesPath());
    // Seventeen flags and one base: the web base of folder 9 is not taken.
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[17], QStringLiteral("03 - ") + basic::ProperCase(QStringLiteral("Local.zxb")));
}

TEST_F(UpdateDialogsTest, TheLineDialogRemembersItsLastConfirmedChoices) {
    {
        SUdtLines d;
        // The dialog marks itself cancelled as soon as it is built, and only confirming clears the
        // mark, so leaving it in another way counts as a cancel.
        EXPECT_EQ(DialogText1, QStringLiteral("CANCELED"));
        d.Command1_Click();
        EXPECT_EQ(RecognitionFieldsMask, 31);
        EXPECT_EQ(UpdateFieldsMask, 99);
        EXPECT_EQ(DialogText1, QString());
    }
    {
        SUdtLines d;
        d.SSRecon[0]->click();
        EXPECT_TRUE(d.SSRecon[5]->isEnabled());
        d.SSRecon[5]->click();
        d.Command1_Click();
        // Bit i stands for box i: from the default 31, box 0 takes away 1 and box 5 adds 32, which
        // gives 62.
        EXPECT_EQ(RecognitionFieldsMask, 62);
    }
    {
        SUdtLines d;
        EXPECT_FALSE(d.SSRecon[0]->isChecked());
        EXPECT_TRUE(d.SSRecon[5]->isChecked());
        EXPECT_TRUE(d.SSRecon[5]->isEnabled());
        TestScript::Answer(ui::vbOK);
        // Boxes 1 to 3 go and box 4 is refused although box 5 is still ticked: box 5 does not
        // count as an identification field.
        for (int i = 1; i < 5; ++i)
            d.SSRecon[size_t(i)]->click();
        EXPECT_TRUE(d.SSRecon[4]->isChecked());
        EXPECT_EQ(TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Il est nécessaire de disposer d'au moins un champ d'identification !")});
        d.reject();
        EXPECT_EQ(DialogText1, QStringLiteral("CANCELED"));
    }
    // The cancelled dialog had unticked boxes 1 to 3, yet the mask keeps the value last confirmed.
    EXPECT_EQ(RecognitionFieldsMask, 62);
    EXPECT_EQ(UpdateChoices::FromMasks(RecognitionFieldsMask, UpdateFieldsMask).AsTexts()[5], QStringLiteral("Y"));
}

TEST_F(UpdateDialogsTest, TheErrorListShowsTheReportAndPrintsTheChosenPagesFramedAndNumbered) {
    QStringList lines;
    for (int i = 1; i <= 400; ++i)
        lines << QStringLiteral("Erreur en ligne %1 : ligne d'essai").arg(i, 4, 10, QLatin1Char('0'));
    // One report entry holding a line feed, which the view must show as two lines.
    lines[1] += QStringLiteral(".\nsuite");
    {
        fs::File report;
        report.Open(ReportPath(), fs::OpenMode::Output);
        for (const QString& l : lines)
            report.Print(l);
        report.Close();
    }
    UDTErrors window;
    // The view's paragraphs, read back as text, are CR LF lines.
    QString shown = window.VisualWriter1->PlainText().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The closing line ends are dropped because the comparison is about the entries, not about how
    // the text ends.
    while (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    EXPECT_EQ(shown, lines.join(QLatin1Char('\n')));
    const int pages = window.PageCount();
    // Pages 2 and 3 are printed below, so a shorter report would make that part meaningless.
    ASSERT_GE(pages, 3);

    // A cancelled dialog prints nothing.
    ui::Printer& printer = ui::ThePrinter();
    // The printer is shared by the whole program: recording is switched on for these two prints
    // and off again afterwards.
    printer.SetRecording(true);
    printer.ClearRecorded();
    TestScript::AnswerCancel();
    window.Command3_Click();
    EXPECT_TRUE(printer.Recorded().isEmpty());

    ui::PrinterChoice choice;
    choice.printerName = QStringLiteral("PDF");
    choice.copies = 2;
    choice.pageRange = true;
    choice.fromPage = 2;
    choice.toPage = 3;
    TestScript::AnswerValue(choice.ToVariant());
    window.Command3_Click();
    printer.SetRecording(false);
    QStringList numbers;
    int frames = 0;
    for (const QString& r : printer.Recorded()) {
        // Skips the colon and the space, keeping "Page 2/n".
        if (r.contains(QStringLiteral(": Page ")))
            numbers << r.mid(r.indexOf(QStringLiteral(": Page ")) + 2);
        if (r.startsWith(QStringLiteral("Line ")) && r.endsWith(QStringLiteral(" BF")))
            ++frames;
        if (r.contains(QStringLiteral("Arial 12 B: LISTE DES ERREURS")))
            ++frames;
    }
    const QString n = QString::number(pages);
    // The copies come one after the other, 2, 3, 2, 3, and the total is that of the whole report,
    // not of the range chosen.
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("Page 2/") + n, QStringLiteral("Page 3/") + n,
                                    QStringLiteral("Page 2/") + n, QStringLiteral("Page 3/") + n}));
    // Two pages in two copies make four printed pages, each with five marks, frame lines and title
    // counted together.
    EXPECT_EQ(frames, 4 * 5);
    EXPECT_TRUE(window.Command3->isEnabled());
    EXPECT_TRUE(window.VisualWriter1->isEnabled());
    // A path of 80 characters shows its last 57 and "...".
    const QString path = QString(80, QLatin1Char('x'));
    EXPECT_EQ(UDTErrors::FooterText(path, QStringLiteral("01/02/2026"), QStringLiteral("10:00:00")),
              QStringLiteral("Edition du 01/02/2026 à 10:00:00 - Fichier : ") + QString(57, QLatin1Char('x')) +
                  QStringLiteral("..."));
}

// The whole road from the data menu: the dialog fills its list, takes the local bases, and the
// list of errors shows the report the run wrote.
TEST_F(UpdateDialogsTest, TheDataMenuRunsTheUpdateChosenInItsDialogAndShowsItsErrors) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    Article(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 12.5));
    QuotationContent c = Leaves(1);
    c.lines.push_back(From(First, 1, Source(3, QStringLiteral("Plomberie.zxb")), QStringLiteral("Tube"), QStringLiteral("T1")));
    c.lines.push_back(From(First, 2, Source(3, QStringLiteral("Plomberie.zxb")), QStringLiteral("Vis"), QStringLiteral("V")));
    Poste* w = OpenQuotation(c);
    ASSERT_NE(w, nullptr);
    // All answers are queued before the menu is called, because the call returns only when the
    // whole update is over and the error list closed.
    TestScript::AnswerFormAs<Transfer>([](Transfer& t) {
        t.FillDatabaseList();
        t.Command1_Click(2);
        t.Command1[4]->click();
    });
    Shown shown;
    AnswerProgressWindow(shown);
    TestScript::Answer(ui::vbOK);
    QString listed;
    TestScript::AnswerFormAs<UDTErrors>([&](UDTErrors& errors) {
        // The text is copied out while the window is up; the click that follows closes it.
        listed = errors.VisualWriter1->PlainText().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        errors.Command1->click();
    });
    w->Menus().Data(1);
    EXPECT_TRUE(TestScript::FindMessage(QStringLiteral("1 ligne(s) ont été mises à jour !"))) << ScriptLog();
    EXPECT_EQ(listed, QStringLiteral("POSTE : ") + RecalcFixture::Path(1) +
                          QStringLiteral("\nErreur en ligne 0002 : L'article ne peut être trouvé dans la base de "
                                         "données spécifiée.\n\n"));
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 12.5);
    EXPECT_FALSE(fs::FileExists(ChoicesPath()));
    // An answer left over would mean that an expected window never came.
    EXPECT_TRUE(TestScript::Unused().isEmpty()) << TestScript::Unused().join(QLatin1Char('\n')).toStdString();
}

// A second update while one holds the temporary files, and choices that cannot be read, are
// refused with a message; nothing runs.
TEST_F(UpdateDialogsTest, TheDataMenuRefusesASecondUpdateAndUnreadableChoices) {
    Poste* w = OpenQuotation(Leaves(1));
    ASSERT_NE(w, nullptr);
    {
        // Holds the lock file as a running update would, refusing others both reading and writing.
        // The hold ends with this block, so the second call gets past the lock.
        fs::FileLock held = fs::FileLock::Open(fs::ToNative(TempFolder + QStringLiteral("Update.LCK")),
                                               fs::Access::ReadWrite, fs::Share::LockReadWrite,
                                               fs::OpenOptions{false, true, false});
        TestScript::Answer(ui::vbOK);
        w->Menus().Data(1);
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Une mise à jour est déjà en cours.")});
    }
    TestScript::ClearLog();
    TestScript::AnswerFormAs<Transfer>([](Transfer& t) {
        // Two flags instead of seventeen and no base. Accepting directly bypasses the confirm
        // button, which would write a complete file over this one.
        WriteChoices({QStringLiteral("Y"), QStringLiteral("N")}, {});
        t.accept();
    });
    TestScript::Answer(ui::vbOK);
    w->Menus().Data(1);
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Les choix de la mise à jour (") + ChoicesPath() +
                          QStringLiteral(") sont illisibles : aucune base n'a été choisie et aucune ligne n'a été mise "
                                         "à jour.")});
    // The unreadable file is removed all the same, and the absence of a report shows that the run
    // never started.
    EXPECT_FALSE(fs::FileExists(ChoicesPath()));
    EXPECT_FALSE(fs::FileExists(ReportPath()));
}

} // namespace
