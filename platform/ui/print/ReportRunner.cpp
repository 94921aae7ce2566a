/*
 * Runs a report from its file to paper or to a preview window. Run reads and parses the
 * definition, fetches the rows of its queries, builds a ReportLayout with the lookups and
 * formulas, then paginates it for the chosen destination and draws its pages. Failures caught on
 * the way go through Fail, which keeps the text for LastErrorString and raises the error. The
 * layout is shared between the runner and the preview's paint function, while the data opener is
 * common to all runners.
 */
#include "platform/ui/print/ReportRunner.h"

#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/print/PreviewWindow.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/print/ReportLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

namespace ui {
namespace {

ReportDataOpener gOpener = OpenSqliteReportData;

QString FolderOf(const QString& windowsPath) {
    const qsizetype cut = windowsPath.lastIndexOf(u'\\');
    return cut < 0 ? QString() : windowsPath.left(cut);
}

QString NameOf(const QString& windowsPath) {
    // Without a backslash lastIndexOf gives -1, so the text is taken from 0 and comes back whole.
    return windowsPath.mid(windowsPath.lastIndexOf(u'\\') + 1);
}

} // namespace

bool ParseReportFormula(const QString& text, QString& name, QString& value) {
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0)
        return false;
    name = text.left(eq).trimmed();
    QString rest = text.mid(eq + 1).trimmed();
    // The size test keeps a lone quote from serving as both the opening and the closing one.
    // Inside the quotes a doubled quote stands for one: "a ""b""" becomes a "b".
    if (rest.size() >= 2 && rest.startsWith(u'"') && rest.endsWith(u'"')) {
        rest = rest.mid(1, rest.size() - 2);
        rest.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    value = rest;
    // A name made of blanks passes the first test and is refused here, after both outputs have
    // been written.
    return !name.isEmpty();
}

ReportRunner::ReportRunner() = default;
ReportRunner::~ReportRunner() = default;

void ReportRunner::SetDataOpener(ReportDataOpener opener) {
    gOpener = opener ? std::move(opener) : ReportDataOpener(OpenSqliteReportData);
}

void ReportRunner::SetDataFiles(int index, const QString& windowsPath) {
    if (index < 0 || index >= static_cast<int>(dataFiles_.size()))
        basic::Raise(basic::err::SubscriptOutOfRange);
    dataFiles_[static_cast<size_t>(index)] = windowsPath;
}

QString ReportRunner::DataFiles(int index) const {
    if (index < 0 || index >= static_cast<int>(dataFiles_.size()))
        basic::Raise(basic::err::SubscriptOutOfRange);
    return dataFiles_[static_cast<size_t>(index)];
}

void ReportRunner::SetFormulas(int index, const QString& text) {
    if (index < 0 || index >= static_cast<int>(formulas_.size()))
        basic::Raise(basic::err::SubscriptOutOfRange);
    formulas_[static_cast<size_t>(index)] = text;
}

QString ReportRunner::Formulas(int index) const {
    if (index < 0 || index >= static_cast<int>(formulas_.size()))
        basic::Raise(basic::err::SubscriptOutOfRange);
    return formulas_[static_cast<size_t>(index)];
}

// The pointer clears itself when the window is deleted, so a closed preview does not leave a
// dangling address.
PreviewWindow* ReportRunner::Preview() const {
    return preview_.data();
}

int ReportRunner::PageCount() const {
    return layout_ ? layout_->PageCount() : 0;
}

void ReportRunner::Fail(int32_t number, const QString& text) {
    // Stored before raising, since control does not come back from Raise.
    lastError_ = text;
    basic::Raise(number, text);
}

void ReportRunner::Run() {
    lastError_.clear();
    const QString notFound = QStringLiteral("Fichier de rapport introuvable : %1").arg(ReportFileName);
    QString native;
    // A path that cannot be converted is reported like a file that does not exist.
    try {
        native = fs::ToNative(ReportFileName);
    } catch (const basic::Error&) {
        Fail(ErrorFileNotFound, notFound);
    }
    if (ReportFileName.trimmed().isEmpty() || !QFileInfo(native).isFile())
        Fail(ErrorFileNotFound, notFound);
    QFile file(native);
    if (!file.open(QIODevice::ReadOnly))
        Fail(ErrorCannotRead, QStringLiteral("Lecture impossible du fichier de rapport %1 dans %2")
                                  .arg(NameOf(ReportFileName), FolderOf(ReportFileName)));
    ReportDefinition definition;
    try {
        definition = ParseReportDefinition(fs::DecodeText(file.readAll()));
    } catch (const basic::Error& e) {
        Fail(ErrorCannotRead, e.Description());
    }

    ReportRows rows;
    std::vector<std::pair<QString, ReportRows>> lookups;
    // A definition without queries needs no data file: it runs with no rows and the opener is not
    // called.
    if (!definition.queries.empty()) {
        std::unique_ptr<ReportData> data;
        try {
            if (!gOpener)
                basic::Raise(ErrorDataFile, QStringLiteral("Aucun accès aux fichiers de données"));
            data = gOpener(fs::ToNative(dataFiles_[0]));
        } catch (const basic::Error& e) {
            Fail(ErrorDataFile, e.Description());
        }
        try {
            // The first query feeds the report's rows; the others become lookups under their own
            // names.
            rows = data->Query(definition.queries.front().sql);
            for (size_t q = 1; q < definition.queries.size(); ++q)
                lookups.emplace_back(definition.queries[q].name, data->Query(definition.queries[q].sql));
        } catch (const basic::Error& e) {
            Fail(ErrorQuery, e.Description());
        }
    }

    // These are copied out now because the definition is moved into the layout just below.
    const QString title = definition.title.isEmpty() ? NameOf(ReportFileName) : definition.title;
    const int paper = definition.paperCode;
    const int orientation = definition.orientation;
    auto layout = std::make_shared<ReportLayout>(std::move(definition), std::move(rows));
    for (auto& [name, lookup] : lookups)
        layout->SetLookup(name, std::move(lookup));
    for (const QString& formula : formulas_) {
        QString name, value;
        if (ParseReportFormula(formula, name, value))
            layout->SetFormula(name, value);
    }
    // Replaced only once loading has succeeded, so after a failure before this point PageCount
    // still tells the pages of the previous run.
    layout_ = layout;

    if (Destination == ToPrinter) {
        Printer& printer = printer_ ? *printer_ : ThePrinter();
        printer.SetPaperSize(paper);
        printer.SetOrientation(orientation);
        printer.SetDocumentName(title);
        // The drawing area is read after the paper size and orientation have been set, so that the
        // pages are laid out for them.
        layout->Paginate(QSizeF(printer.ScaleWidth(), printer.ScaleHeight()));
        // A PDF file holds every copy itself; a real printer is told the count.
        const int copies = std::max(1, CopiesToPrinter);
        // Three copies to a PDF make three passes with the printer's count at 1; on a real printer
        // they make one pass with the count at 3. A count of zero or less prints one copy.
        const int passes = printer.IsPdf() ? copies : 1;
        printer.SetCopies(printer.IsPdf() ? 1 : copies);
        try {
            for (int pass = 0; pass < passes; ++pass)
                for (int page = 0; page < layout->PageCount(); ++page) {
                    // Called before all pages but the very first, so a further copy starts on a
                    // fresh page and no blank page ends the document.
                    if (pass > 0 || page > 0)
                        printer.NewPage();
                    layout->RenderPage(printer.Painter(), page);
                }
            printer.EndDoc();
        } catch (const basic::Error& e) {
            // The unfinished document is dropped before the error goes on with the printer's own
            // number.
            printer.KillDoc();
            Fail(e.Number(), e.Description());
        }
        return;
    }

    layout->Paginate(ReportPageSize(layout->Definition()));
    // Holding the layout by shared pointer keeps it alive for the window, even after another run
    // has replaced the runner's layout.
    auto paint = [layout](QPainter& painter, const std::function<void()>& newPage) {
        for (int page = 0; page < layout->PageCount(); ++page) {
            if (page > 0)
                newPage();
            layout->RenderPage(painter, page);
        }
    };
    if (preview_)
        preview_->close();
    auto* window = new PreviewWindow(paint, title, paper, orientation);
    // Qt deletes the window when it closes, so the runner holds it through a guarded pointer and
    // does not delete it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    preview_ = window;
    window->show();
}

} // namespace ui
