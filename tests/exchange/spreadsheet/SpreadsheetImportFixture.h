#pragma once
// The spreadsheet imports on real files: workbooks written by the engine under the user's folders,
// the build-up sheet of a real quotation opened in the real window, every dialog answered through
// the test script.
#include "tests/quotewin/buildup/BuildUpDisplayFixture.h"

#include "core/Globals.h"
#include "exchange/FieldsList.h"
#include "exchange/GetXLArticles.h"
#include "exchange/SpreadsheetTransfer.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace testsupport {

// The import window's load over (its one-shot timer run, on the system clock or on a manual one):
// the file read and its first sheet shown, or the window closed.
inline void ImportLoaded(HeadedImportDialog& f) {
    if (f.Timer1->Enabled())
        QTest::qWait(300);
    if (f.Timer1->Enabled())
        f.Timer1_Timer();
}

class SpreadsheetImportFixture : public BuildUpDisplayFixture {
protected:
    void SetUp() override {
        BuildUpDisplayFixture::SetUp();
        StartProgram();
        GetXLArticles::Install();
        if (!fs::FolderExists(QStringLiteral("C:\\TABLEURS")))
            fs::MkDir(QStringLiteral("C:\\TABLEURS"));
        if (fs::FileExists(SpreadsheetTransfer::ArticleColumnsFile()))
            fs::Kill(SpreadsheetTransfer::ArticleColumnsFile());
    }
    void TearDown() override {
        GetXLArticles::Uninstall();
        EndProgram();
        BuildUpDisplayFixture::TearDown();
    }

    // A workbook of the spreadsheet application: each sheet its rows of cells, texts or numbers.
    using Rows = std::vector<std::vector<QVariant>>;
    static QString Workbook(const QString& name, const std::vector<Rows>& sheets) {
        sheet::Workbook book;
        book.SetNumSheets(int(sheets.size()));
        for (size_t s = 0; s < sheets.size(); ++s)
            for (size_t r = 0; r < sheets[s].size(); ++r)
                for (size_t c = 0; c < sheets[s][r].size(); ++c) {
                    const QVariant& v = sheets[s][r][c];
                    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                        book.SetNumberSRC(int(s) + 1, int(r) + 1, int(c) + 1, v.toDouble());
                    else if (!v.toString().isEmpty())
                        book.SetTextSRC(int(s) + 1, int(r) + 1, int(c) + 1, v.toString());
                }
        const QString path = QStringLiteral("C:\\TABLEURS\\") + name;
        book.Write(path, sheet::FileType::SpreadsheetV5);
        return path;
    }

    // The import window shown by the data menu's tool on the file chosen; `act` works in it once
    // its load is over.
    template <class Form>
    void ThroughTheTool(const QString& file, std::function<void(Form&)> act, const char* tool = "ID_InsertXLArticles") {
        ui::TestScript::AnswerPaths({file});
        ui::TestScript::AnswerFormAs<Form>([act](Form& f) { act(f); });
        Click(QString::fromLatin1(tool));
    }

    // The window's load over: the file read and its first sheet shown, or the window closed.
    template <class Form> static void Loaded(Form& f) { testsupport::ImportLoaded(f); }
    // The field chooser answered with the name given ("" for no choice).
    static void Choose(const QString& name) {
        ui::TestScript::AnswerFormAs<FieldsList>([name](FieldsList& chooser) {
            for (int i = 0; i < chooser.List1->count(); ++i)
                if (chooser.List1->item(i)->text() == name)
                    chooser.List1->setCurrentRow(i);
            QTest::mouseClick(chooser.Command1, Qt::LeftButton);
        });
    }
    // The cell made active in the import sheet and the sheet given the focus, as a click does.
    static void On(GetXLArticles& f, int row, int col) {
        f.F1Book1->SetSelection(row, col, row, col);
        f.F1Book1->SetActiveCell(row, col);
        f.F1Book1->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
};

} // namespace testsupport
