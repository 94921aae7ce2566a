#pragma once
#include <QDialog>

class QLabel;

// The progress window of the long operations that process articles one by one (the transfer from
// a virtual base, the update of a quotation's lines from their bases, the recording of build-up
// lines into bases): it stays above every window, the user cannot close it, and the operation
// that shows it fills its labels and hides or unloads it when it ends.
class ShowRecord : public QDialog {
    Q_OBJECT
public:
    explicit ShowRecord(QWidget* parent = nullptr);

    // The title line, then the values: line number, description, reference, family, supplier,
    // user field, base file, folder, and the short status.
    QLabel* Label1 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    // The user field's caption: the current quotation's name of build-up column 21, ten
    // characters at most.
    QLabel* Label6 = nullptr;

    // The end of the operation: the only way the window closes.
    void Finish();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool finishing_ = false;
};
