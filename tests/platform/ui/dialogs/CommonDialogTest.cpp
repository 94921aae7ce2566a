// The common dialog under the test script: what it asks, how the flags check a choice, what
// comes back, and the drive/folder/file lists over the drive table.
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/FileControls.h"
#include "platform/winsys/LaunchHook.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {

// C:\DEVIS\ with A.DEV, b.dvz, note.txt, a read-only LOCK.DEV and a subfolder Archives.
struct Files : ::testing::Test {
    // Runs before each test over the same folder. An existing folder is no failure for mkpath, and
    // opening for writing empties a file left by an earlier test. A failed assertion here keeps
    // the test body from running.
    void SetUp() override {
        QDir().mkpath(fs::ToNative(QStringLiteral("C:\\DEVIS\\Archives")));
        for (const char* name : {"A.DEV", "b.dvz", "note.txt", "LOCK.DEV"}) {
            QFile f(fs::ToNative(QStringLiteral("C:\\DEVIS\\") + QString::fromUtf8(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // Done last, because the file has to be created and written before write permission is
        // taken away.
        QFile::setPermissions(fs::ToNative(QStringLiteral("C:\\DEVIS\\LOCK.DEV")), QFile::ReadOwner);
    }
    // The files stay on disk, and the next SetUp opens LOCK.DEV for writing again, so it must get
    // its write permission back.
    void TearDown() override {
        QFile::setPermissions(fs::ToNative(QStringLiteral("C:\\DEVIS\\LOCK.DEV")),
                              QFile::ReadOwner | QFile::WriteOwner);
    }
    ui::CommonDialog dialog;
};

// The script answers in place of the user and logs what was asked, so one call checks both
// directions: the request that went out and the choice that came back.
TEST_F(Files, OpenReturnsTheWindowsPathAndRecordsTheRequest) {
    dialog.DialogTitle = QStringLiteral("Ouvrir un devis");
    dialog.Filter = QStringLiteral("Fichiers DEVIS (*.dev;*.dvz)|*.dev;*.dvz|Tous|*.*");
    dialog.Flags = 6148;
    dialog.InitDir = QStringLiteral("C:\\DEVIS\\");
    // The answer is queued before the dialog is opened. It is a native path, as a real file dialog
    // would give it, and comes back in its Windows form.
    ui::TestScript::AnswerPaths({fs::ToNative(QStringLiteral("C:\\DEVIS\\b.dvz"))});
    ASSERT_TRUE(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, QStringLiteral("C:\\DEVIS\\b.dvz"));
    EXPECT_EQ(dialog.FileTitle, QStringLiteral("b.dvz"));
    // The request is logged with the values set above. The filter text is split into pairs, so
    // four parts between bars become two arguments.
    const ui::DialogRecord& asked = ui::TestScript::Log().back();
    EXPECT_EQ(asked.kind, ui::DialogKind::FileOpen);
    EXPECT_EQ(asked.text, QStringLiteral("Ouvrir un devis"));
    EXPECT_EQ(asked.flags, 6148);
    EXPECT_EQ(asked.arguments, (QStringList{QStringLiteral("Fichiers DEVIS (*.dev;*.dvz)|*.dev;*.dvz"),
                                            QStringLiteral("Tous|*.*")}));
}

// The real dialog, shown and handled by `act` once it is on screen; cancelled unless `act` says it
// accepted it. A dialog that stays open is closed after a while, so that a fault never hangs the run.
bool RunRealFileDialog(ui::CommonDialog& dialog, std::function<bool(QFileDialog&)> act) {
    // Without the script, ShowOpen opens a real dialog and blocks in its event loop.
    ui::TestScript::Uninstall();
    bool acted = false;
    // Looks every 5 ms for an active file dialog. It is a named std::function so that it can
    // schedule itself again. It refers to local variables, which stay valid because ShowOpen keeps
    // this function running meanwhile.
    std::function<void()> poll = [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!shown) {
            QTimer::singleShot(5, poll);
            return;
        }
        // Set before act runs, so that a dialog that was reached counts even if a check inside act
        // fails.
        acted = true;
        if (!act(*shown))
            shown->reject();
    };
    // Both timers have to be set before ShowOpen, which returns only after the dialog has closed;
    // they fire inside its event loop.
    QTimer::singleShot(0, poll);
    // This one captures nothing, since it may fire after the function has returned and its locals
    // are gone.
    QTimer::singleShot(10000, [] {
        if (QWidget* stuck = QApplication::activeModalWidget())
            stuck->close();
    });
    const bool confirmed = dialog.ShowOpen();
    // The script is put back before the result is judged, so that the tests that follow are
    // answered by it again.
    ui::TestScript::Install();
    EXPECT_TRUE(acted);
    return confirmed;
}

// What the user sees: the filter's text once, as the program gives it, matching without regard to
// case; Qt's own captions in French.
TEST_F(Files, TheRealDialogShowsTheFilterTextOnceAndItsOwnTextsInFrench) {
    dialog.DialogTitle = QStringLiteral("Ouvrir devis");
    dialog.Filter = QStringLiteral("Fichiers DEVIS (*.dev;*.dvz)|*.dev;*.dvz|Tous les fichiers|*.*");
    dialog.InitDir = QStringLiteral("C:\\DEVIS\\");
    // A lambda of its own because the ASSERT macros return without a value, which a function
    // returning bool does not allow.
    const auto look = [](QFileDialog& shown) {
        // The parts are found by the object names that Qt gives the widgets of its own file
        // dialog.
        auto* types = shown.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        QStringList shownTypes;
        for (int i = 0; i < types->count(); ++i)
            shownTypes << types->itemText(i);
        // The description already names its patterns, so they must not be appended a second time.
        EXPECT_EQ(shownTypes, (QStringList{QStringLiteral("Fichiers DEVIS (*.dev;*.dvz)"),
                                           QStringLiteral("Tous les fichiers")}));

        auto* list = shown.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        QStringList names;
        // The file model reads the folder in the background, so rows may be missing at first. The
        // names are gathered afresh on each try until four are there or five seconds have passed.
        const bool listed = QTest::qWaitFor(
            [&] {
                names.clear();
                const QModelIndex root = list->rootIndex();
                for (int row = 0; row < list->model()->rowCount(root); ++row)
                    names << list->model()->index(row, 0, root).data().toString();
                names.sort();
                return names.size() >= 4;
            },
            5000);
        EXPECT_TRUE(listed);
        // note.txt is held back by the filter, while the folder stays. A.DEV and LOCK.DEV match
        // *.dev in spite of their case. The sort puts capitals before small letters, hence b.dvz
        // last.
        EXPECT_EQ(names, (QStringList{QStringLiteral("A.DEV"), QStringLiteral("Archives"),
                                      QStringLiteral("LOCK.DEV"), QStringLiteral("b.dvz")}));

        auto* details = shown.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        QStringList columns;
        // Header texts belong to the model, so they can be read without the details view being
        // visible.
        for (int column = 0; column < 4; ++column)
            columns << details->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_EQ(columns, (QStringList{QStringLiteral("Nom"), QStringLiteral("Taille"),
                                        QStringLiteral("Type"), QStringLiteral("Dernière modification")}));
    };
    // Returning false makes the helper reject the dialog, so ShowOpen must report a cancel.
    EXPECT_FALSE(RunRealFileDialog(dialog, [&](QFileDialog& shown) {
        look(shown);
        return false;
    }));

    // The filter chosen comes back by its index, though the dialog names it by its text alone.
    EXPECT_TRUE(RunRealFileDialog(dialog, [](QFileDialog& shown) {
        auto* types = shown.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // The second filter admits all names, so note.txt can be chosen. Combo positions count
        // from 0 and FilterIndex from 1, which turns 1 here into 2 below.
        types->setCurrentIndex(1);
        shown.selectFile(fs::ToNative(QStringLiteral("C:\\DEVIS\\note.txt")));
        // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog&>(shown).accept();
        return true;
    }));
    EXPECT_EQ(dialog.FileName, QStringLiteral("C:\\DEVIS\\note.txt"));
    EXPECT_EQ(dialog.FilterIndex, 2);
}

// The name is set before the call and must survive the cancel, so a caller may go on using it when
// ShowOpen gives false.
TEST_F(Files, CancelLeavesTheFileNameAsItWas) {
    dialog.FileName = QStringLiteral("*.dev;*.dvz");
    ui::TestScript::AnswerCancel();
    EXPECT_FALSE(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, QStringLiteral("*.dev;*.dvz"));
    // The pattern given as the name became the dialog's first filter.
    EXPECT_EQ(ui::TestScript::Log().back().arguments.value(0), QStringLiteral("*.dev;*.dvz|*.dev;*.dvz"));
}

// In each case the first choice is refused with a message or a question, and the dialog asks
// again. The second choice, A.DEV, is then the one returned.
TEST_F(Files, FlagsCheckTheChoiceAndSendTheUserBack) {
    struct Case {
        const char* name;
        bool save;
        int flags;
        const char* path;
        const char* message; // start of the message shown, then the user picks A.DEV
        // The button that sends the user back: OK where there is nothing to decide, No where a
        // question is asked.
        int button;
    };
    const Case cases[] = {
        {"file must exist", false, 6148, "C:\\DEVIS\\ABSENT.DEV",
         "C:\\DEVIS\\ABSENT.DEV\r\nFichier introuvable", ui::vbOK},
        {"path must exist", false, 6148, "C:\\NULLEPART\\A.DEV", "C:\\NULLEPART\\A.DEV\r\nLe chemin",
         ui::vbOK},
        {"no read-only return", false, 38916, "C:\\DEVIS\\LOCK.DEV",
         "C:\\DEVIS\\LOCK.DEV\r\nCe fichier est en lecture seule", ui::vbOK},
        {"create prompt refused", false, 40964, "C:\\DEVIS\\NEUF.DEV",
         "C:\\DEVIS\\NEUF.DEV\r\nCe fichier n'existe pas", ui::vbNo},
        {"overwrite refused", true, 40966, "C:\\DEVIS\\note.txt", "C:\\DEVIS\\note.txt existe déjà",
         ui::vbNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left in the script, so that a message found below belongs
        // to this case.
        ui::TestScript::Reset();
        ui::CommonDialog d;
        d.Flags = c.flags;
        // Answers are taken in the order of the prompts: first path, message button, second path,
        // and for a save the question about replacing A.DEV.
        ui::TestScript::AnswerPaths({QString::fromUtf8(c.path)});
        ui::TestScript::Answer(c.button);
        ui::TestScript::AnswerPaths({QStringLiteral("C:\\DEVIS\\A.DEV")});
        if (c.save)
            ui::TestScript::Answer(ui::vbYes); // A.DEV exists too: replace it
        ASSERT_TRUE(c.save ? d.ShowSave() : d.ShowOpen());
        EXPECT_EQ(d.FileName, QStringLiteral("C:\\DEVIS\\A.DEV"));
        // The start is enough: it holds the refused path and the first words that tell one refusal
        // from another.
        EXPECT_TRUE(testsupport::MessageShownStartingWith(QString::fromUtf8(c.message)));
        testsupport::CheckScript();
    }
}

// The typed name has no extension and no such file exists. Yes to the question lets it through,
// and DEV is joined to it with a dot.
TEST_F(Files, CreatePromptAcceptedAndDefaultExtensionAdded) {
    dialog.Flags = 40964;
    dialog.DefaultExt = QStringLiteral("DEV");
    ui::TestScript::AnswerPaths({QStringLiteral("C:\\DEVIS\\Nouveau")});
    ui::TestScript::Answer(ui::vbYes);
    ASSERT_TRUE(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, QStringLiteral("C:\\DEVIS\\Nouveau.DEV"));
    // A value with wildcards is no extension.
    ui::CommonDialog pictures;
    pictures.DefaultExt = QStringLiteral("*.BMP;*.JPG;*.WMF;*.ICO");
    // No message is answered here, as no flags are set on this second dialog.
    ui::TestScript::AnswerPaths({QStringLiteral("C:\\DEVIS\\note.txt")});
    ASSERT_TRUE(pictures.ShowOpen());
    EXPECT_EQ(pictures.FileName, QStringLiteral("C:\\DEVIS\\note.txt"));
}

TEST_F(Files, SeveralFilesComeAsFolderThenNamesSeparatedByNul) {
    dialog.Flags =
        ui::cdlOFNAllowMultiselect | ui::cdlOFNExplorer | ui::cdlOFNLongNames | ui::cdlOFNFileMustExist;
    ui::TestScript::AnswerPaths({QStringLiteral("C:\\DEVIS\\A.DEV"), QStringLiteral("C:\\DEVIS\\b.dvz")});
    ASSERT_TRUE(dialog.ShowOpen());
    // The folder comes first, without a closing backslash, then the bare names. The parts are
    // joined with QChar(0), because a NUL written inside a literal is easily lost in conversions.
    EXPECT_EQ(dialog.FileName, QStringLiteral("C:\\DEVIS") + QChar(0) + QStringLiteral("A.DEV") + QChar(0) +
                                   QStringLiteral("b.dvz"));
    // With the same flags a single file comes back as a plain full path. Callers therefore have to
    // look for a NUL before they split.
    ui::TestScript::AnswerPaths({QStringLiteral("C:\\DEVIS\\A.DEV")});
    ASSERT_TRUE(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, QStringLiteral("C:\\DEVIS\\A.DEV"));
}

// A save dialog used to pick a folder: the name is only a placeholder, and the folder in front of
// it is what the caller wants.
TEST_F(Files, SaveAsFolderChooserKeepsTheTypedName) {
    dialog.Filter = QStringLiteral("Repertoire par Défaut");
    dialog.FileName = QStringLiteral("Repertoire par Défaut");
    dialog.DialogTitle = QStringLiteral("Répertoires par défaut");
    dialog.Flags = ui::cdlOFNHideReadOnly | ui::cdlOFNPathMustExist;
    // Text without a bar is a description with no pattern, and parsing yields one pair whose
    // second part is empty.
    EXPECT_TRUE(ui::CommonDialog::ParseFilter(dialog.Filter).at(0).second.isEmpty());
    // No such file exists, but the folder does, and the flags ask for no more than that. No
    // question comes, so no button is queued.
    ui::TestScript::AnswerPaths({QStringLiteral("C:\\DEVIS\\Archives\\Repertoire par Défaut")});
    ASSERT_TRUE(dialog.ShowSave());
    EXPECT_EQ(dialog.FileName, QStringLiteral("C:\\DEVIS\\Archives\\Repertoire par Défaut"));
}

// Color is a number with red in the lowest byte. The test feeds it once as a QColor and once as a
// plain number, then cancels.
TEST(ColorAndFont, ValuesInAndOutAndCancel) {
    ui::CommonDialog dialog;
    dialog.Color = 0x0000FF;
    dialog.Flags = ui::cdlCCRGBInit | ui::cdlCCPreventFullOpen;
    ui::TestScript::AnswerValue(QColor(0x10, 0x20, 0x30));
    ASSERT_TRUE(dialog.ShowColor());
    // Red 0x10 is the low byte, green 0x20 the middle and blue 0x30 the high one, so the order
    // looks reversed against the QColor.
    EXPECT_EQ(dialog.Color, 0x302010u);
    ui::TestScript::AnswerValue(0xABCDEFu);
    ASSERT_TRUE(dialog.ShowColor());
    // A plain number is already in that byte order and comes back unchanged; the cancel after it
    // must leave it so.
    EXPECT_EQ(dialog.Color, 0xABCDEFu);
    ui::TestScript::AnswerCancel();
    EXPECT_FALSE(dialog.ShowColor());
    EXPECT_EQ(dialog.Color, 0xABCDEFu);

    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSize(14);
    font.setBold(true);
    // The chosen font is taken apart into the dialog's separate fields, with the size in points.
    ui::TestScript::AnswerValue(font);
    ASSERT_TRUE(dialog.ShowFont());
    EXPECT_EQ(dialog.FontSize, 14);
    EXPECT_TRUE(dialog.FontBold);
}

// The printer dialogs of the common dialog are the print module's, over the program's printer.
struct PrinterDialogs : ::testing::Test {
    // The printer is shared by the whole program, so what a test chose would still be set in the
    // next one. Orientation, paper and copies are put back here.
    void TearDown() override {
        ui::Printer& printer = ui::ThePrinter();
        printer.SetOrientation(ui::vbPRORPortrait);
        printer.SetPaperSize(ui::PaperA4);
        printer.SetCopies(1);
    }
    ui::CommonDialog dialog;
};

// A choice is written to two places, the dialog's fields and the current printer. The scripted
// choice differs from the dialog's starting values, so each field compared shows where its value
// came from.
TEST_F(PrinterDialogs, ThePrintChoiceComesBackAndStaysOnTheCurrentPrinter) {
    ui::PrinterChoice choice;
    choice.printerName = QStringLiteral("PDF");
    choice.copies = 3;
    choice.pageRange = true;
    choice.fromPage = 2;
    choice.toPage = 40;
    choice.orientation = ui::vbPRORLandscape;
    dialog.Copies = 1;
    dialog.FromPage = 1;
    dialog.ToPage = 12;
    dialog.Max = 12;
    // This flag is set by the caller and must still be there afterwards, beside the page range
    // flag that the choice adds.
    dialog.Flags = ui::cdlPDNoSelection;
    // The script takes its answers as variants, so the choice is packed into one first.
    ui::TestScript::AnswerValue(choice.ToVariant());
    ASSERT_TRUE(dialog.ShowPrinter());
    EXPECT_EQ(dialog.Copies, 3);
    EXPECT_TRUE(dialog.Flags & ui::cdlPDPageNums);
    EXPECT_TRUE(dialog.Flags & ui::cdlPDNoSelection);
    EXPECT_EQ(dialog.FromPage, 2);
    EXPECT_EQ(dialog.ToPage, 12); // held to the pages there are
    EXPECT_EQ(dialog.PrinterName, QStringLiteral("PDF"));
    EXPECT_EQ(dialog.Orientation, ui::cdlLandscape);
    EXPECT_EQ(ui::ThePrinter().Orientation(), ui::vbPRORLandscape);
    EXPECT_EQ(ui::ThePrinter().Copies(), 3);
    const ui::DialogRecord& asked = ui::TestScript::Log().back();
    EXPECT_EQ(asked.kind, ui::DialogKind::Printer);
    EXPECT_EQ(asked.text, QStringLiteral("Imprimer"));
    // The log keeps the values the dialog was opened with: the chosen 3 copies and pages 2 to 40
    // do not appear in it.
    EXPECT_EQ(asked.arguments, (QStringList{"1", "1", "12", "1", "12"}));

    // A selection instead of a range clears the range flag; cancel changes nothing.
    choice.pageRange = false;
    choice.selection = true;
    dialog.Flags = 0;
    ui::TestScript::AnswerValue(choice.ToVariant());
    ASSERT_TRUE(dialog.ShowPrinter());
    // The mask looks at the two range flags together: selection must be set and page numbers must
    // not be.
    EXPECT_EQ(dialog.Flags & (ui::cdlPDPageNums | ui::cdlPDSelection), ui::cdlPDSelection);
    ui::TestScript::AnswerCancel();
    // Set by code just before the cancel. The dialog keeps this 5 and the printer keeps the 3 from
    // the last confirmed choice, so a cancel copies in neither direction.
    dialog.Copies = 5;
    EXPECT_FALSE(dialog.ShowPrinter());
    EXPECT_EQ(dialog.Copies, 5);
    EXPECT_EQ(ui::ThePrinter().Copies(), 3);
}

// With the setup flag, the same ShowPrinter opens the paper and orientation dialog under another
// title.
TEST_F(PrinterDialogs, TheSetUpChoosesPaperAndOrientationOfTheCurrentPrinter) {
    dialog.Flags = ui::cdlPDPrintSetup | ui::cdlPDPageNums;
    // The answer names just the two settings that this dialog offers.
    ui::TestScript::AnswerValue(QVariantMap{{QStringLiteral("paperSize"), ui::PaperA3},
                                            {QStringLiteral("orientation"), ui::vbPRORLandscape}});
    ASSERT_TRUE(dialog.ShowPrinter());
    EXPECT_EQ(ui::ThePrinter().PaperSize(), ui::PaperA3);
    EXPECT_EQ(ui::ThePrinter().Orientation(), ui::vbPRORLandscape);
    EXPECT_EQ(dialog.PaperSize, ui::PaperA3);
    EXPECT_EQ(dialog.Orientation, ui::cdlLandscape);
    // The page range flag was set before the call and is cleared by the confirmed setup.
    EXPECT_EQ(dialog.Flags & ui::cdlPDPageNums, 0);
    EXPECT_EQ(ui::TestScript::Log().back().text, QStringLiteral("Configuration de l'impression"));
    ui::TestScript::AnswerCancel();
    EXPECT_FALSE(dialog.ShowPrinter());
    EXPECT_EQ(ui::ThePrinter().PaperSize(), ui::PaperA3);
}

// The lists are wired together through their Change signals. The file list is never given a folder
// directly, so its contents show that the chain works.
TEST_F(Files, DriveFolderAndFileListsFollowEachOther) {
    ui::DriveListBox drives;
    ASSERT_GE(drives.ListCount(), 2);
    EXPECT_TRUE(drives.List(0).startsWith(QStringLiteral("c:")));
    ui::DirListBox folders;
    ui::FileListBox files;
    // A drive stands for its current folder: the first letter of Drive is enough to look it up.
    QObject::connect(&drives, &ui::DriveListBox::Change, &folders,
                     [&] { folders.SetPath(fs::CurDir(drives.Drive().left(1))); });
    QObject::connect(&folders, &ui::DirListBox::Change, &files, [&] { files.SetPath(folders.Path()); });
    // The text after the drive, such as a volume label, is ignored.
    drives.SetDrive(QStringLiteral("c: [whatever]"));
    // Given in small letters with a closing backslash; the path read back has the spelling on disk
    // and no backslash at the end.
    folders.SetPath(QStringLiteral("c:\\devis\\"));
    EXPECT_EQ(folders.Path(), QStringLiteral("C:\\DEVIS"));
    // Negative places go upwards: -1 is the current folder and -2 its parent. From 0 on come the
    // subfolders, and ListCount counts just those.
    EXPECT_EQ(folders.List(-1), QStringLiteral("C:\\DEVIS"));
    EXPECT_EQ(folders.List(-2), QStringLiteral("C:\\"));
    ASSERT_EQ(folders.ListCount(), 1);
    EXPECT_EQ(folders.List(0), QStringLiteral("C:\\DEVIS\\Archives"));
    // Several patterns are separated by semicolons and match without regard to case, so *.DVZ
    // finds b.dvz. note.txt matches neither.
    files.SetPattern(QStringLiteral("*.DEV;*.DVZ"));
    QStringList shown;
    for (int i = 0; i < files.ListCount(); ++i)
        shown << files.List(i);
    // Sorted without regard to case, which puts b.dvz between the two names in capitals.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("A.DEV"), QStringLiteral("b.dvz"), QStringLiteral("LOCK.DEV")}));
    // The name is matched without regard to case and read back as it is spelled on disk.
    files.SetFileName(QStringLiteral("b.DVZ"));
    EXPECT_EQ(files.FileName(), QStringLiteral("b.dvz"));

    struct Bad {
        std::function<void()> act;
        int number;
    };
    const Bad bads[] = {
        {[&] { folders.SetPath(QStringLiteral("C:\\NULLEPART")); }, basic::err::PathNotFound},
        {[&] { drives.SetDrive(QStringLiteral("q:")); }, basic::err::DeviceUnavailable},
    };
    for (const Bad& b : bads) {
        try {
            b.act();
            ADD_FAILURE() << "no error for " << b.number;
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), b.number);
        }
    }
    // The refused path did not replace the old one.
    EXPECT_EQ(folders.Path(), QStringLiteral("C:\\DEVIS"));
}

// The old help file has no viewer here: the document of the same name beside it is shown, found
// without regard to case; a topic key becomes the anchor of an HTML document.
TEST(Help, ShowsTheDocumentBesideTheOldHelpFile) {
    struct Case {
        const char* present;
        const char* helpFile;
        int command;
        const char* key;
        const char* opened; // Windows path, or the end of a file URL
    };
    // Each case has a folder of its own, so a document made for one cannot be found by another.
    // The third gives a key with the contents command, and the key must then be left out. The last
    // names a document that can be opened as it is.
    const Case cases[] = {
        {"zxv5.PDF", "C:\\AIDE1\\ZXV5.HLP", ui::cdlHelpContents, "", "C:\\AIDE1\\ZXV5.pdf"},
        {"ZXV5.html", "C:\\AIDE2\\ZXV5.HLP", ui::cdlHelpKey, "Devis", "/drive_c/AIDE2/ZXV5.html#Devis"},
        {"ZXV5.html", "C:\\AIDE3\\ZXV5.HLP", ui::cdlHelpContents, "Devis", "C:\\AIDE3\\ZXV5.html"},
        {"Manuel.odt", "C:\\AIDE4\\Manuel.odt", ui::cdlHelpContext, "", "C:\\AIDE4\\Manuel.odt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helpFile);
        const QString windows = QString::fromUtf8(c.helpFile);
        // Cuts after the last backslash: C:\AIDE1\ZXV5.HLP gives C:\AIDE1\.
        const QString folder = windows.left(windows.lastIndexOf(u'\\') + 1);
        QDir().mkpath(fs::ToNative(folder));
        QFile doc(fs::ToNative(folder) + u'/' + QString::fromUtf8(c.present));
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write("aide");
        doc.close();
        ui::CommonDialog dialog;
        dialog.HelpFile = windows;
        dialog.HelpCommand = c.command;
        dialog.HelpKey = QString::fromUtf8(c.key);
        // Emptied for each case so that exactly one launch can be required below.
        ui::TestScript::ClearLog();
        ASSERT_TRUE(dialog.ShowHelp());
        ASSERT_EQ(ui::TestScript::Log().size(), 1u);
        const ui::DialogRecord& launch = ui::TestScript::Log().back();
        EXPECT_EQ(launch.kind, ui::DialogKind::Launch);
        EXPECT_EQ(launch.launchKind, QStringLiteral("OpenUrl"));
        const QString opened = QString::fromUtf8(c.opened);
        // A leading slash marks an expected URL ending. What stands before it depends on where the
        // drive is kept on the machine, so just the scheme and the end are compared.
        if (opened.startsWith(u'/')) {
            EXPECT_TRUE(launch.text.startsWith(QStringLiteral("file://"))) << launch.text.toStdString();
            EXPECT_TRUE(launch.text.endsWith(opened)) << launch.text.toStdString();
        } else {
            EXPECT_EQ(launch.text, fs::ToNative(opened));
        }
    }
    // Quitting has nothing to close here: it reports success and launches nothing, even without a
    // help file.
    ui::CommonDialog quit;
    quit.HelpCommand = ui::cdlHelpQuit;
    ui::TestScript::ClearLog();
    EXPECT_TRUE(quit.ShowHelp());
    EXPECT_TRUE(ui::TestScript::Log().empty());
}

TEST(Help, AMissingDocumentOrViewerIsToldAndNothingElseHappens) {
    ui::CommonDialog dialog;
    dialog.HelpFile = QStringLiteral("C:\\ZX6\\ZXV5.HLP");
    dialog.HelpCommand = ui::cdlHelpContents;
    // The button for the message that ShowHelp is about to show; it has to be queued first.
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(dialog.ShowHelp());
    EXPECT_TRUE(
        testsupport::MessageShown(QStringLiteral("Le fichier d'aide C:\\ZX6\\ZXV5.HLP est introuvable.")));

    // A desktop without an opener: nothing takes the request and no opener is on the path.
    QDir().mkpath(fs::ToNative(QStringLiteral("C:\\ZX6")));
    QFile doc(fs::ToNative(QStringLiteral("C:\\ZX6")) + QStringLiteral("/ZXV5.pdf"));
    // Asserted before PATH is touched, since a failure leaves the test at once and would otherwise
    // skip putting PATH back. An empty file will do, as no program is going to read it.
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    // Kept for restoring: the variable belongs to the whole process, and later tests run in it.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "");
    // Returning false says that the request was not taken, so ShowHelp has to cope without a
    // viewer.
    winsys::SetLaunchInterceptor([](const winsys::LaunchRequest&) { return false; });
    ui::TestScript::Answer(ui::vbOK);
    // Held in a variable so that the script and PATH are back in place before anything is checked.
    const bool shown = dialog.ShowHelp();
    ui::TestScript::Install();
    qputenv("PATH", path);
    EXPECT_FALSE(shown);
    // The message names the document that was found, ZXV5.pdf, whereas the first message named the
    // help file that was asked for.
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Aucun programme ne permet d'afficher le fichier d'aide C:\\ZX6\\ZXV5.pdf.")));
}

} // namespace
