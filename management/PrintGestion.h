#pragma once
#include <QDialog>
#include <QString>
#include <array>

class GestionForm;
namespace ui {
class CommandButton;
class OptionButton;
class OptionGroup;
class Printer;
} // namespace ui

// "Imprimer...": the printout of the management window on the printer, drawn directly, one A4
// page per print job: the opening page, a page per revision and the results page, each in the
// same ruled frame with its title, page number and edition line. Every value is read from the
// management window as it shows it; to print several revisions the window is stepped through them
// with its own "<<" and ">>", and it is brought back to the tab and the revision it showed, however
// the printout ends.
class PrintGestion : public QDialog {
    Q_OBJECT

public:
    explicit PrintGestion(GestionForm& form, QWidget* parent = nullptr);

    // 0 what the window shows, 1 the opening and the result, 2 what is declared, 3 everything.
    std::array<ui::OptionButton*, 4> Options{};
    ui::OptionGroup* OptionsGroup = nullptr;
    ui::CommandButton* Command1 = nullptr; // "&Imprimer"
    ui::CommandButton* Command2 = nullptr; // "&Annuler"

    void PrintManagement();
    void CancelPrint();
    // True while a printout runs: the dialog then refuses to close.
    bool RefuseCloseWhilePrinting() const;
    void DoNothingA() {}
    void DoNothingB() {}
    void DoNothingC() {}

public slots:
    void done(int result) override;

private:
    void PrintPageFrame();
    void PrintWrappedText(QString text, int y, int limit);
    void OpeningPage();
    void RevisionPage();
    void ResultsPage();
    // The revision pages of `count` revisions from "A" on.
    void RevisionPages(int count);
    void EndPage();
    void Row(int y, const QString& label, const QString& value);
    void Label(int y, const QString& label);
    void Heading(int y, const QString& text);
    void Rule(int y, int thickness);
    void Text(double x, double y, const QString& text);
    void Font(double size, bool bold, bool italic);

    GestionForm& form_;
    ui::Printer* printer_ = nullptr;
    int page_ = 0;
    double left_ = 0;
    double top_ = 0;
};
