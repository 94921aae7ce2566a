#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>

class QPushButton;
class QTimer;
namespace ui {
class RichTextEditor;
class Printer;
}

// "Liste des erreurs": the report of a batch run (UDTERROR.TMP of the temporary folder) as the run
// wrote it, the lines an update of the quotation could not bring up to date or the groups a check
// of a group base found faulty, read and printed framed, titled and numbered page by page.
class UDTErrors : public QDialog {
    Q_OBJECT
public:
    explicit UDTErrors(QWidget* parent = nullptr);

    // The report shown modally over `owner` (the quotation window, the group window).
    static void ShowReport(QWidget* owner);
    // The report's file.
    static QString ReportPath();
    // The report's lines as the view shows them, joined by LF.
    QString Text() const;

    ui::RichTextEditor* VisualWriter1 = nullptr;
    QPushButton* Command1 = nullptr; // "&Retour"
    QPushButton* Command3 = nullptr; // "&Imprimer"
    QTimer* Timer1 = nullptr;

    void ClearErrorText();
    // The printer dialog for copies and a page range: cancelled -1 when the user cancelled it.
    static void SetupPrinterDialog(int16_t& copies, int16_t& firstPage, int16_t& lastPage, int16_t& cancelled);
    void Command3_Click();
    // The pages the report takes on the current printer.
    int PageCount() const;
    // The footer's text of a print made now for the quotation at `path`.
    static QString FooterText(const QString& path, const QString& date, const QString& time);

private:
    void Form_Load();
    void LayOutForPrinter();
    void Decorate(ui::Printer& printer, int page, int pages, const QString& footer);
};
