// The sheet the user is looking at, opened in the spreadsheet application: the task sheet or the
// bill as values without the working columns, the build-up block or the nomenclature as the
// print buffer holds it. The copy is made within the engine; the user's clipboard is not touched.
#include "mainwin/ForMainOnly_OfficeExports.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/MergeRecord.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "mainwin/Log.h"
#include "platform/basic/Error.h"
#include "quotefile/ForMainOnly_Management.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCursor.h"
#include "quotewin/layouts/ForMainOnly_PrintBuffer.h"
#include "quotewin/shell/Poste.h"
#include "quotefile/ForMainOnly_Management.h"
#include "quotewin/shell/PosteState.h"

#include <QHash>
#include <QSet>

namespace ForMainOnly {

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The pen templates of the highlighter are the presentation sheet's first objects.
constexpr int kPenTemplates = 6;
constexpr int kFirstWorkingColumn = 10;

struct ExportView {
    int sheet = 0;
    int lastWorkingColumn = 0;
};

// The sheet's used block copied into the export workbook: values over the formats, the widths
// and hidden flags of the columns, then the working columns removed.
void CopySheet(sheet::Workbook& out, const sheet::Workbook& bill, const ExportView& v) {
    const int rows = std::max(bill.LastDataRow(v.sheet), 1);
    const int cols = std::min(bill.MaxCol(v.sheet), std::max(bill.LastDataColumn(v.sheet), BillCells::kSellingTotal));
    const sheet::Range block{1, 1, rows, cols};
    out.Ranges().CopyCells(1, block, bill, v.sheet, block, sheet::CopyKind::Formats);
    out.Ranges().CopyCells(1, block, bill, v.sheet, block, sheet::CopyKind::Values);
    for (int c = 1; c <= cols; ++c) {
        out.Layout().SetColWidthTwips(c, c, bill.Layout().ColWidthTwips(c, v.sheet), 1);
        out.Layout().SetColHidden(c, c, bill.Layout().ColHidden(c, v.sheet), 1);
    }
    for (int r = 1; r <= rows; ++r)
        if (bill.Layout().RowHidden(r, v.sheet))
            out.Layout().SetRowHidden(r, r, true, 1);
    out.Display().SetGridLines(false, 1);
    if (cols >= kFirstWorkingColumn)
        out.Ranges().DeleteCells(1, sheet::Range{1, kFirstWorkingColumn, sheet::kMaxRows, std::min(v.lastWorkingColumn, cols)},
                        sheet::Shift::Left);
}

// The highlighter marks of the bill, if the user wants them: each keeps its pen's colour as its
// line, without fill, so that the text under it stays readable; columns past the removed
// working columns move left with them.
void CopyMarks(sheet::Workbook& out, const sheet::Workbook& bill) {
    std::vector<int> marks;
    try {
        for (int id = bill.Objects().FirstObjectId(BillCells::EditionSheet); id; id = bill.Objects().NextObjectId(id, BillCells::EditionSheet))
            if (id > kPenTemplates)
                marks.push_back(id);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "bill export: walking the marks:" << e.what();
    }
    if (marks.empty())
        return;
    if (ui::MsgBox(T("Voulez vous également exporter vers Ms Excel les 'coups de stabilos' présents dans votre "
                     "bordereau ?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T("Exporter les stabilos ?")) != ui::vbYes)
        return;
    const int removed = BillZones::kLastZColumn - kFirstWorkingColumn + 1;
    const auto moved = [&](int col) {
        return col > BillZones::kLastZColumn ? col - removed : std::min(col, kFirstWorkingColumn);
    };
    for (int id : marks) {
        try {
            sheet::DrawingObject mark = bill.Objects().Object(id, BillCells::EditionSheet);
            if (mark.fillColor >= 0)
                mark.lineColor = mark.fillColor;
            mark.fillColor = -1;
            mark.fillPattern = 0;
            mark.lineStyle = 1;
            mark.col1 = moved(mark.col1);
            mark.col2 = moved(mark.col2);
            out.Objects().AddObject(mark, 1);
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "bill export: a mark was not copied:" << id << e.what();
        }
    }
}

QWidget* Owner(Poste& window) {
    return core::MainWindow() ? core::MainWindow()->Window() : &window;
}

// The export workbook, emptied on every way out of an export.
struct Emptied {
    explicit Emptied(sheet::Workbook& b) : book(b) { book.ClearWorkbook(); }
    ~Emptied() { book.ClearWorkbook(); }
    Emptied(const Emptied&) = delete;
    Emptied& operator=(const Emptied&) = delete;
    sheet::Workbook& book;
};

// The file an export wrote before deleted; false, after telling the user it may still be open,
// when it stays.
bool RemovePrevious(const QString& file) {
    try {
        if (fs::FileExists(file))
            fs::Kill(file);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "office export: the previous file was not deleted:" << file << e.what();
        ui::MsgBox(T("Impossible de détruire le fichier temporaire : ") + file.toUpper() +
                       T(" assurez vous SVP que ce fichier n'est pas actuellement ouvert par Ms Excel."),
                   ui::vbExclamation, T("Export impossible"));
        return false;
    }
}

// The export workbook written as a spreadsheet file (under a temporary name, then renamed), then
// emptied; false, after telling the user where it could not be written, when it was not.
bool WriteExport(sheet::Workbook& out, const QString& file) {
    try {
        out.Write(file, sheet::FileType::SpreadsheetV5);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "office export: not written:" << file << e.what();
        ui::MsgBox(T("Impossible d'enregistrer le fichier : ") + file + QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, T("Export impossible"));
        return false;
    }
    out.ClearWorkbook();
    return true;
}

} // namespace

QString BillExportFile() {
    return TempFolder + Localize::KeepLiteral(QStringLiteral("ZXXLBORD.xlsx"));
}

void ExportBordereauToExcel() {
    auto* window = dynamic_cast<Poste*>(CurrentQuotationWindow());
    sheet::Workbook* out = Poste::ScratchBook ? Poste::ScratchBook() : nullptr;
    if (!window || !out)
        return;
    window->State().Journal(QStringLiteral("ExportBordereauToExcel()"));
    const QString view = window->TheWhereAmIStringValue;
    const bool bill = view == u'A' || view == u'B';
    if (!bill && view != u'M' && view != u'N')
        return;
    const QString file = BillExportFile();
    if (!RemovePrevious(file))
        return;
    if (auto* grid = qobject_cast<ui::SheetControl*>(window->F1Book1(bill ? 0 : 2)))
        grid->Editing().EndEditing();
    if (!bill && (!window->BuildUp().Cursor().SetTheMinuteRecordset() || window->BuildUp().Cursor().OnLineZero()))
        return;

    ui::WindowLockGuard lock(EnableAllWindows);
    const Emptied emptied{*out};
    if (bill) {
        const sheet::Workbook& source = *window->State().BillBook;
        const ExportView v = view == u'A' ? ExportView{BillCells::TaskSheet, BillCells::kOwner - 1}
                                          : ExportView{BillCells::EditionSheet, BillZones::kLastZColumn};
        try {
            CopySheet(*out, source, v);
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "bill export: the copy failed:" << e.what();
            ui::MsgBox(e.Description(), ui::vbExclamation, T("Export impossible"));
            return;
        }
        if (view == u'B')
            CopyMarks(*out, source);
    } else {
        bool failed = false;
        CopySheetToBuffer(*window, failed);
        if (failed)
            return;
    }
    if (!WriteExport(*out, file))
        return;
    if (SpreadsheetProgram::HandOverWorkbook(file, Owner(*window), [&] { lock.Release(); }) ==
        SpreadsheetProgram::Handover::NotStarted)
        ui::MsgBox(T("Le tableur n'a pas pu être lancé. Le fichier exporté se trouve ici : ") + file,
                   ui::vbExclamation, T("Export impossible"));
    ui::DoEvents();
    lock.Release();
    window->GiveFocusTOActiveControl();
}

} // namespace ForMainOnly

// --- The form letter: the quotation's record as a one-record merge source beside the template the
// user picks, then the word processor started on that template.
namespace ForMainOnly {

namespace {

// The merge sources this session wrote, each with the window whose quotation wrote it last; a
// source goes when that quotation closes, so that no client's data stays beside a shared template.
struct WrittenSource {
    QString path;
    const QObject* writer = nullptr;
};
struct WrittenSources {
    // By the path in upper case: Windows names are not told apart by case.
    QHash<QString, WrittenSource> sources;
    QSet<const QObject*> watched;
};
WrittenSources& Written() {
    static WrittenSources written;
    return written;
}

QString SourceKey(const QString& file) {
    return file.toUpper();
}

void ForgetSourcesOf(const QObject* window) {
    WrittenSources& w = Written();
    w.watched.remove(window);
    for (auto it = w.sources.begin(); it != w.sources.end();) {
        if (it->writer != window) {
            ++it;
            continue;
        }
        try {
            if (fs::FileExists(it->path))
                fs::Kill(it->path);
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "form letter: the merge source stays:" << it->path << e.what();
        }
        it = w.sources.erase(it);
    }
}

void RememberSource(const QString& file, Poste& window) {
    WrittenSources& w = Written();
    w.sources.insert(SourceKey(file), {file, &window});
    if (w.watched.contains(&window))
        return;
    w.watched.insert(&window);
    QObject::connect(&window, &QObject::destroyed, [](QObject* gone) { ForgetSourcesOf(gone); });
}

// The template the user picks, "" on a cancel.
QString ChooseTemplate(QWidget* owner) {
    ui::CommonDialog dialog(owner);
    dialog.DefaultExt = Localize::KeepLiteral(QStringLiteral("DOT"));
    dialog.Filter = T("Fichiers Ms WORD fusion (*.dot)") + QStringLiteral("|*.dot");
    dialog.FilterIndex = 2;
    dialog.DialogTitle = T("Exporter vers Ms WORD");
    dialog.InitDir = FormLetterFolder.isEmpty() ? ProgramFolder : FormLetterFolder;
    dialog.FileName = QStringLiteral("*.dot");
    dialog.Flags = ui::cdlOFNHideReadOnly | ui::cdlOFNCreatePrompt;
    dialog.CancelError = true;
    if (!dialog.ShowOpen())
        return QString();
    return dialog.FileName.trimmed();
}

// A merge source already beside the template goes, once the user agreed to lose one this session
// did not write.
bool MayReplaceSource(const QString& source) {
    if (!fs::FileExists(source))
        return true;
    if (!Written().sources.contains(SourceKey(source)) &&
        ui::MsgBox(T("Le dossier du modèle contient déjà le fichier ") + source +
                       T(", que ce programme n'a pas écrit. Voulez vous le remplacer ?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T("Exporter vers Ms WORD")) != ui::vbYes)
        return false;
    return RemovePrevious(source);
}

MergeRecord::Inputs RecordInputs(Poste& window) {
    MergeRecord::Inputs in;
    in.quotationPath = GetQuotationPath(CurrentQuotationSlot);
    try {
        if (const db::DatabasePtr d = window.State().MinuteObjectDatabase; d && d->IsOpen())
            MergeRecord::ReadManagementRows(*d, in);
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "form letter: the management register was not read:" << e.what();
    }
    const QuotationSlot& slot = Slot(CurrentQuotationSlot);
    in.environmentNames = slot.EnvironmentVariableNames;
    in.environmentValues = slot.EnvironmentVariableValues;
    // The root task's selling total: a cell that holds no number (prices out of date) is no figure.
    const sheet::Workbook& bill = *window.State().BillBook;
    if (bill.TypeSRC(BillCells::TaskSheet, 3, BillCells::kSellingTotal) == sheet::CellKind::Number)
        in.billTotal = bill.NumberSRC(BillCells::TaskSheet, 3, BillCells::kSellingTotal);
    in.taxRate = window.TVADouble;
    in.decimalSeparator = DecimalSeparator;
    return in;
}

// The record's names in row 1 and its values in row 2, a field to a column.
void FillSource(sheet::Workbook& out, const std::vector<MergeRecord::Field>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        out.SetTextSRC(1, 1, int(i) + 1, fields[i].name);
        out.SetTextSRC(1, 2, int(i) + 1, fields[i].value);
    }
}

} // namespace

QString MergeSourceFile(const QString& templatePath) {
    return Wendrix::GetDirectoryOfPath(templatePath) + Localize::KeepLiteral(QStringLiteral("ZXWORDFS.XLS"));
}

void ExportQuotationToWordMerge() {
    auto* window = dynamic_cast<Poste*>(CurrentQuotationWindow());
    sheet::Workbook* out = Poste::ScratchBook ? Poste::ScratchBook() : nullptr;
    if (!window || !out)
        return;
    window->State().Journal(QStringLiteral("ExportToWordMerge()"));
    // The focus goes back to the view on every way out, after the windows are unlocked.
    struct FocusBack {
        Poste& w;
        ~FocusBack() { w.GiveFocusTOActiveControl(); }
    } focusBack{*window};
    if (!HasManagementData() &&
        ui::MsgBox(T("Le devis courant ne comporte aucune donnée de gestion.") + QStringLiteral("\r\r") +
                       T("Souhaitez vous tout de même accèder aux lettres types."),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T("Pas de données de gestion !")) != ui::vbYes)
        return;

    ui::WindowLockGuard lock(EnableAllWindows);
    QWidget* owner = Owner(*window);
    const QString templatePath = ChooseTemplate(owner);
    // The source goes beside the template, never into whatever folder is current.
    if (templatePath.isEmpty() || Wendrix::GetDirectoryOfPath(templatePath).isEmpty())
        return;
    const QString source = MergeSourceFile(templatePath);
    if (!MayReplaceSource(source))
        return;
    {
        const Emptied emptied{*out};
        FillSource(*out, MergeRecord::Build(RecordInputs(*window)));
        if (!WriteExport(*out, source))
            return;
    }
    RememberSource(source, *window);
    if (SpreadsheetProgram::OpenResult(SpreadsheetProgram::WordProcessor(), templatePath, owner, true,
                                       [&] { lock.Release(); }) == SpreadsheetProgram::Handover::NotStarted)
        ui::MsgBox(T("Le traitement de texte n'a pas pu être lancé sur le modèle ") + templatePath +
                       T(". Le fichier de fusion se trouve ici : ") + source,
                   ui::vbExclamation, T("Export impossible"));
    ui::DoEvents();
}

} // namespace ForMainOnly
