#pragma once
#include "exchange/HeadedImportDialog.h"

class Poste;

// The import of spreadsheet rows into the build-up sheet open in a quotation window: the file of
// DialogText9 shown under its heading row, the rows chosen handed to the window's insertion,
// which finds each field by its heading. The file is remembered as the window's last import.
class GetXLArticles : public HeadedImportDialog {
    Q_OBJECT

public:
    // The heading texts of the fields the insertion reads, in the chooser's order.
    static const QStringList& FieldNames();
    GetXLArticles(Poste& window, QWidget* parent = nullptr);

    // The build-up sheet's line import: a spreadsheet file chosen, then this window over it.
    static void ImportExcelLines();
    // The opener of the build-up sheet's data menu; set once by the program.
    static void Install();
    static void Uninstall();

protected:
    void Loading(const QString& path) override;
    bool ImportSelection(const QString& selection) override;

private:
    Poste& window_;
};
