#pragma once
#include "platform/ui/print/ReportData.h"

#include <QPointer>
#include <QString>
#include <array>
#include <memory>

namespace ui {

class Printer;
class PreviewWindow;
class ReportLayout;

// Runs a report file on a data file and sends it to the printer or to a preview window, with the
// operations the print dialogs use: report file, data file, three formulas, copies,
// destination, run, last error text.
//
// Errors raised by Run (basic::Error, the text also in LastErrorString):
//   20504 the report file does not exist; 20507 it cannot be read or is not a report definition;
//   20532 the data file cannot be opened; 20515 a query of the report fails; 482 the printer fails.
class ReportRunner {
public:
    enum Destination { ToWindow = 0, ToPrinter = 1 };
    static constexpr int32_t ErrorFileNotFound = 20504;
    static constexpr int32_t ErrorCannotRead = 20507;
    static constexpr int32_t ErrorQuery = 20515;
    static constexpr int32_t ErrorDataFile = 20532;

    ReportRunner();
    ~ReportRunner();

    // Windows path of the report file.
    QString ReportFileName;
    int CopiesToPrinter = 1;
    int Destination = ToWindow;

    // Windows path of the data file (index 0; the others are kept for the callers only).
    void SetDataFiles(int index, const QString& windowsPath);
    QString DataFiles(int index) const;
    // A formula as "NAME=\"value\"" (a value without quotes is taken as it stands).
    void SetFormulas(int index, const QString& text);
    QString Formulas(int index) const;

    // The printer for destination ToPrinter; default ui::ThePrinter().
    void SetPrinter(Printer* printer) { printer_ = printer; }

    // Runs the report (Action = 1 of the callers).
    void Run();
    void SetAction(int action) {
        if (action == 1)
            Run();
    }
    QString LastErrorString() const { return lastError_; }

    // Pages of the last run; the preview window it opened (nullptr once closed).
    int PageCount() const;
    PreviewWindow* Preview() const;

    // How data files are opened: OpenSqliteReportData unless a test gives rows of its own; an
    // empty opener puts the default back.
    static void SetDataOpener(ReportDataOpener opener);

private:
    [[noreturn]] void Fail(int32_t number, const QString& text);

    std::array<QString, 8> dataFiles_;
    std::array<QString, 8> formulas_;
    Printer* printer_ = nullptr;
    QString lastError_;
    std::shared_ptr<ReportLayout> layout_;
    QPointer<PreviewWindow> preview_;
};

// Splits a formula text into its name and value; false when it has no "=".
bool ParseReportFormula(const QString& text, QString& name, QString& value);

} // namespace ui
