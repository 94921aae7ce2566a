#pragma once
#include <QDialog>
#include <QString>

class QPushButton;
class QTimer;

namespace sheet {
class Workbook;
}
namespace ui {
class SheetControl;
}

// The order form of the tender service, filled in and printed. The form ships in the program
// folder (laid out there from its builder by the first start); the user fills in a copy of his
// own in the settings folder, made from the shipped form at first use, so the shipped form never
// changes and each user finds his own entries again.
class PennatOrder : public QDialog {
    Q_OBJECT

public:
    explicit PennatOrder(QWidget* parent = nullptr);

    // The main window's tool shows it modally over the main window.
    static void ShowOverMain();
    static QString FormName() { return QStringLiteral("PENNATOr.xls"); }
    // The shipped form, and the user's filled copy.
    static QString ShippedFormPath();
    static QString UserFormPath();
    // The order form laid out cell by cell: labels, the cells left open for input, protection.
    static void BuildForm(sheet::Workbook& book);
    // Writes the shipped form into the program folder when it is not there.
    static void LayOutForm(const QString& programFolder);

    ui::SheetControl* F1Book1 = nullptr;
    QPushButton* Command1 = nullptr; // "&Imprimer"
    QPushButton* Command2 = nullptr; // "&Annuler"
    QTimer* Timer1 = nullptr;

    void Timer1_Timer();
    void Command1_Click();

private:
    bool loaded_ = false;
};
