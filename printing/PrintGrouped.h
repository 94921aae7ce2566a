#pragma once
#include "printing/ReportList.h"

#include <QDialog>
#include <array>
#include <vector>

namespace ui {
class CommandButton;
class ListBox;
class Timer;
} // namespace ui

// "Impression" of the bills of materials: the order reports of the [ORDERING] section of
// ZXFrames.INI, printed or previewed over the sorted bill of materials ZXINDEX.TMP of the
// temporary folder. The bills-of-materials window shows it modally.
class PrintGrouped : public QDialog {
    Q_OBJECT

public:
    explicit PrintGrouped(QWidget* parent = nullptr);
    ~PrintGrouped() override;

    ui::ListBox* List1 = nullptr;
    // 0 "&Imprimer", 1 "&Annuler", 2 "A&perçu".
    std::array<ui::CommandButton*, 3> Button{};
    ui::Timer* Timer1 = nullptr;

    std::vector<ReportList::Entry> Entries;
    bool SectionFound = false;

    void Timer1_Timer();
    void Button_Click(int index);
    void SetBusy(bool busy);

    // The title of the printout of several quotations: DialogText6 cut to 210 characters and "..."
    // when longer than 215.
    static QString RecapTitle(const QString& files);
    static QString NoOrderingMessage();

public slots:
    void reject() override;
};
