/*
 * Tests the workbook designer and the file dialogs as a SheetControl opens them. The designer
 * works on a copy, reached through Copy, and the control's own workbook takes over the result on
 * OK. Callbacks run while the dialog is open, so they can compare the copy with the original at
 * that moment. Questions, input boxes, messages and file choices are answered from TestScript,
 * whose log then shows what was asked. The last test writes a real file and reads it back in a
 * second control.
 */
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/dialogs/FileDialogs.h"
#include "platform/ui/sheetcontrol/dialogs/WorkbookDesigner.h"
#include "tests/support/ui/ScriptAsserts.h"

namespace {

using ui::TestScript;
using ui::WorkbookDesigner;

// Covers OK and Cancel on the same control, so the second run starts from the result of the first.
// The Modified signal is counted over both: once for the OK, not again for the Cancel.
TEST(WorkbookDesigner, EditsACopyThatReplacesTheContentOnlyOnOk) {
    ui::SheetControl control;
    control.Book().SetNumberRC(1, 1, 5);
    QSignalSpy modified(&control, &ui::SheetControl::Modified);
    TestScript::AnswerFormAs<WorkbookDesigner>([&](WorkbookDesigner& d) {
        EXPECT_EQ(d.FormulaBar->text(), QStringLiteral("5"));
        // Row 2, column 1. Moving the active cell makes the bar and the reference box follow, and
        // StoreFormulaBar writes to that cell.
        d.Sheet->SetActiveCell(2, 1);
        EXPECT_EQ(d.Reference->text(), QStringLiteral("A2"));
        d.FormulaBar->setText(QStringLiteral("=A1*3"));
        ASSERT_TRUE(d.StoreFormulaBar());
        // The formula ends on an operator and cannot be parsed; the cell must keep the formula
        // stored just before.
        d.FormulaBar->setText(QStringLiteral("=A1+"));
        EXPECT_FALSE(d.StoreFormulaBar());
        d.InsertSheetButton->click();
        EXPECT_EQ(d.Copy().NumSheets(), 2);
        EXPECT_EQ(control.Book().NumSheets(), 1) << "the original is untouched meanwhile";
        EXPECT_EQ(d.Copy().EntrySRC(1, 2, 1), QStringLiteral("=A1*3")) << "a refused entry keeps the cell";
        d.OkButton->click();
    });
    // It can be registered after the callback, because neither is used before the designer is
    // opened in the next line.
    TestScript::Answer(ui::vbOK); // the refused formula
    EXPECT_TRUE(control.Dialogs().WorkbookDesigner());
    // The formula was entered in the copy and reads 5 * 3 = 15 in the control's workbook, so its
    // value arrived along with it.
    EXPECT_EQ(control.Book().NumberSRC(1, 2, 1), 15.0);
    EXPECT_EQ(control.Book().NumSheets(), 2);
    EXPECT_EQ(modified.count(), 1);

    TestScript::AnswerFormAs<WorkbookDesigner>([](WorkbookDesigner& d) {
        // Written straight into the copy, past the dialog's controls. Cancel has to discard this
        // too, leaving the 5 in A1.
        d.Copy().SetNumberRC(1, 1, 99);
        d.CancelButton->click();
    });
    EXPECT_FALSE(control.Dialogs().WorkbookDesigner());
    EXPECT_EQ(control.Book().NumberSRC(1, 1, 1), 5.0);
    EXPECT_EQ(modified.count(), 1);
}

// One designer session goes through renaming and deleting. The answers are consumed by the dialogs
// the clicks raise, so each is registered right before its click, in the order in which the
// dialogs appear.
TEST(WorkbookDesigner, RenamesAndDeletesSheetsWithTheWorkbooksRefusals) {
    ui::SheetControl control;
    control.Book().SetNumSheets(2);
    control.Book().SetTextSRC(2, 1, 1, QStringLiteral("sur la 2"));
    TestScript::AnswerFormAs<WorkbookDesigner>([&](WorkbookDesigner& d) {
        sheet::Workbook& copy = d.Copy();
        // Kept as a copy, because the refused renames and the deletion question are later compared
        // with this name.
        const QString second = copy.SheetName(2);
        auto* tabs = d.Sheet->findChild<QTabBar*>();
        // A fatal assertion leaves just this callback, not the test; it is needed because tabs is
        // dereferenced below.
        ASSERT_NE(tabs, nullptr);

        TestScript::AnswerText(QStringLiteral("Prix"));
        d.RenameSheetButton->click();
        EXPECT_EQ(copy.SheetName(1), QStringLiteral("Prix"));
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Prix")) << "the tab follows at once";
        // Read at once: the next dialog adds its own record, and the last entry would then be
        // another one.
        const ui::DialogRecord& asked = TestScript::Log().back();
        EXPECT_EQ(asked.kind, ui::DialogKind::InputBox);
        EXPECT_EQ(asked.text, QStringLiteral("Nom de la feuille :"));
        EXPECT_EQ(asked.defaultText, QStringLiteral("Feuil1"));

        // Refused names are told with the workbook's words and change nothing; Cancel neither.
        d.Sheet->SetActiveSheet(2);
        struct Case {
            const char* typed;
            const char* told;
        };
        // The first sheet is already called Prix, so PRIX shows that names are compared without
        // regard to case. Each case uses up two answers, the text for the input box and OK for the
        // message that follows.
        const Case cases[] = {{"PRIX", "Ce nom est déjà utilisé pour nommer un onglet"},
                              {"a/b", "Nom d'onglet incorrect"}};
        for (const Case& c : cases) {
            TestScript::AnswerText(QString::fromUtf8(c.typed));
            TestScript::Answer(ui::vbOK);
            d.RenameSheetButton->click();
            EXPECT_EQ(TestScript::MessageTexts().back(), QString::fromUtf8(c.told));
            EXPECT_EQ(copy.SheetName(2), second);
        }
        TestScript::AnswerCancel();
        d.RenameSheetButton->click();
        EXPECT_EQ(copy.SheetName(2), second);

        // Deleting asks first; No keeps the sheet, Yes takes it, the last one stays.
        TestScript::Answer(ui::vbNo);
        d.DeleteSheetButton->click();
        EXPECT_EQ(copy.NumSheets(), 2);
        EXPECT_EQ(
            TestScript::MessageTexts().back(),
            QStringLiteral("La feuille \"%1\" va être supprimée définitivement. Continuer ?").arg(second));
        // Sheet 2 is still the active one, so it is the one deleted, and its tab goes with it. The
        // next attempt meets the last sheet and gets a message instead of the question.
        TestScript::Answer(ui::vbYes);
        d.DeleteSheetButton->click();
        EXPECT_EQ(copy.NumSheets(), 1);
        EXPECT_EQ(tabs->count(), 1);
        TestScript::Answer(ui::vbOK);
        d.DeleteSheetButton->click();
        EXPECT_EQ(TestScript::MessageTexts().back(),
                  QStringLiteral("Un classeur doit contenir au moins une feuille."));
        EXPECT_EQ(copy.NumSheets(), 1);
        d.OkButton->click();
    });
    ASSERT_TRUE(control.Dialogs().WorkbookDesigner());
    // An answer left over would mean that an expected dialog did not appear.
    EXPECT_TRUE(TestScript::Unused().isEmpty()) << TestScript::Unused().join(" | ").toStdString();
    EXPECT_EQ(control.Book().NumSheets(), 1);
    EXPECT_EQ(control.Book().SheetName(1), QStringLiteral("Prix"));
}

// The filter gives the fallback type and the extension of the name overrules it when it is a known
// one.
TEST(FileDialogs, SaveTypeComesFromTheNameElseFromTheFilter) {
    struct Case {
        const char* name;
        int filter;
        sheet::FileType type;
    };
    // XLSX is recognised in capitals. In A.B\liste the dot belongs to the folder, so the name has
    // no extension and filter 3 decides. The extension dat is not known, which leaves it to filter
    // 1, the workbook type.
    const Case cases[] = {
        {"C:\\A\\liste.XLSX", 1, sheet::FileType::Spreadsheet},
        {"C:\\A\\liste.csv", 2, sheet::FileType::Csv},
        {"C:\\A.B\\liste", 3, sheet::FileType::Text},
        {"C:\\A\\liste.dat", 1, sheet::FileType::Workbook},
        {"C:\\A\\liste.vts", 2, sheet::FileType::Workbook},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::SaveTypeOfName(QString::fromUtf8(c.name), ui::SaveTypeOfFilter(c.filter)), c.type)
            << c.name;
}

// Saving and opening depend on each other here: the second control can find the text just because
// the first one wrote the file.
TEST(FileDialogs, SaveAsWritesInTheChosenTypeAndOpenReadsItBack) {
    // The folder is created on the first run, and a file from an earlier run is removed so that
    // what is read back was written now.
    if (!QFileInfo::exists(fs::ToNative(QStringLiteral("C:\\CLASSEURS"))))
        fs::MkDir(QStringLiteral("C:\\CLASSEURS\\"));
    QFile::remove(fs::ToNative(QStringLiteral("C:\\CLASSEURS\\essai.xlsx")));
    ui::SheetControl control;
    control.Book().SetTextRC(2, 3, QStringLiteral("gardé"));
    // Both variables go in as the starting values and come back as the choice: the path gains its
    // extension, and the type turns from Workbook to Spreadsheet because of it.
    QString path = QStringLiteral("C:\\CLASSEURS\\essai");
    sheet::FileType type = sheet::FileType::Workbook;
    TestScript::AnswerPaths({QStringLiteral("C:\\CLASSEURS\\essai.xlsx")});
    ASSERT_TRUE(control.Dialogs().SaveFileAsDialog(path, type));
    EXPECT_EQ(path, QStringLiteral("C:\\CLASSEURS\\essai.xlsx"));
    EXPECT_EQ(type, sheet::FileType::Spreadsheet);
    const ui::DialogRecord& asked = TestScript::Log().back();
    EXPECT_EQ(asked.kind, ui::DialogKind::FileSave);
    EXPECT_EQ(asked.text, QStringLiteral("Enregistrer sous"));

    // After Cancel the path must still hold the earlier choice, as a caller may go on using it.
    TestScript::AnswerCancel();
    EXPECT_FALSE(control.Dialogs().SaveFileAsDialog(path, type));
    EXPECT_EQ(path, QStringLiteral("C:\\CLASSEURS\\essai.xlsx"));

    ui::SheetControl other;
    QString opened;
    // Starts with a different type, so the check below proves that opening has set it.
    sheet::FileType read = sheet::FileType::Workbook;
    TestScript::AnswerPaths({QStringLiteral("C:\\CLASSEURS\\essai.xlsx")});
    ASSERT_TRUE(other.Dialogs().OpenFileDialog(opened, read));
    EXPECT_EQ(TestScript::Log().back().text, QStringLiteral("Ouvrir fichier..."));
    EXPECT_EQ(opened, QStringLiteral("C:\\CLASSEURS\\essai.xlsx"));
    EXPECT_EQ(read, sheet::FileType::Spreadsheet);
    EXPECT_EQ(other.Book().TextRC(2, 3), QStringLiteral("gardé"));
}

} // namespace
