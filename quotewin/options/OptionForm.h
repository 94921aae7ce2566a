#pragma once
#include <QDialog>

class QPushButton;
class QTabWidget;

// The quotation options dialog ("Options"): its tabs in their order, opened on the tab that
// DialogNumber10 names. The controls of the tabs are not there yet: the dialog only closes, with
// its Cancel button or Escape, and changes nothing.
class OptionForm : public QDialog {
    Q_OBJECT

public:
    explicit OptionForm(QWidget* parent = nullptr);

    QTabWidget* SSTab1 = nullptr;
    QPushButton* Command2 = nullptr;

    // The tab index of each page (hidden tabs 8 and 10 included): its caption, "" when hidden.
    static QString TabCaption(int tab);
    static constexpr int TabCount = 12;
};
