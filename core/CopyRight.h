#pragma once
#include <QDialog>
#include <array>

class QLabel;

// The about box: version texts over the background, links to the sites and support mail boxes,
// and a strip along the bottom edge that closes it.
class CopyRight : public QDialog {
    Q_OBJECT

public:
    explicit CopyRight(QWidget* parent = nullptr);

    // Loads the box and shows it modally over the parent.
    static void ShowAbout(QWidget* parent);

    void Form_Load();
    // Label7(0) the product name, Label7(4) the program file's version, Label7(9) the version
    // with its service pack.
    void ShowVersionInfo();

    // The link labels; a click opens their address and the box stays open.
    QLabel* Zexora;
    QLabel* Tollverk;
    QLabel* SupportTollverk;
    QLabel* SupportFennor;
    QLabel* brontec;
    // The closing strip along the bottom edge.
    QLabel* Label1;
    QLabel* VersionLT;
    std::array<QLabel*, 10> Label7{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
