#pragma once
#include <QDialog>
#include <array>
#include <memory>

class ListArtMatrix;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace sheet {
class Workbook;
}

// The export of an article window's articles to a spreadsheet file: the whole base in the
// window's sort order, the articles of its filter or those of its selection, written one row an
// article under the explanations of the article-base construction template, then handed to the
// spreadsheet application.
class ExportArticlesXL : public QDialog {
    Q_OBJECT

public:
    // At most this many articles an export.
    static constexpr int kLimit = 50000;
    // The first row of the articles in the template.
    static constexpr int kFirstRow = 5;

    explicit ExportArticlesXL(ListArtMatrix& window);
    ~ExportArticlesXL() override;

    // The opener of the article window's tool; set once by the program.
    static void Install();
    static void Uninstall();
    // Shown modally over `window`, which lends its number through DialogNumber10 meanwhile.
    static void ShowOver(ListArtMatrix& window);
    // The construction template: its title, its headings and notes over the articles' columns,
    // and the family-tree sheet.
    static void LayOutTemplate(sheet::Workbook& book);
    // TempFolder's XLHeadSh.xlsx.
    static QString ExportFile();

    std::array<QRadioButton*, 3> Option1{};
    QLabel* Label3 = nullptr; // "Exporter"
    QLabel* Label4 = nullptr; // "Annuler"
    QPushButton* Command1 = nullptr; // Cancel
    QPushButton* Command2 = nullptr; // Export
    QProgressBar* ProgressBar1 = nullptr;

    void ExportArticles();
    void EnableControls();
    void InitOptions();
    // True when the workbook was written; the application is then started on it.
    bool SaveAndOpenInExcel();
    // The workbook of the last export, as written.
    const sheet::Workbook& Book() const { return *book_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Writer;
    bool Working() const;

    ListArtMatrix& window_;
    std::unique_ptr<sheet::Workbook> book_;
    int chosen_ = 0;
};
