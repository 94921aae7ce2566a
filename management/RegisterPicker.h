#pragma once
#include "platform/db/DBEngine.h"
#include "platform/ui/controls/DataGrid.h"

#include <QDialog>
#include <vector>

namespace ui {
class CommandButton;
}

// What the two pickers of the management window share: a fixed tool window over a read-only grid
// `TDBGrid1` bound to a snapshot of the register (`Data1`), with "&Valider" (the default button)
// and "&Annuler" (the cancel button). Valider, a double click and Enter in the grid validate the
// current row; Annuler, Esc and the close box answer that nothing was chosen. The snapshot is
// taken when the picker is made and let go when it is destroyed.
class RegisterPicker : public QDialog {
    Q_OBJECT

public:
    ui::DataGrid* TDBGrid1 = nullptr;
    db::RecordsetPtr Data1;
    ui::CommandButton* Command1 = nullptr; // "&Valider"
    ui::CommandButton* Command2 = nullptr; // "&Annuler"

    virtual void ValidateChoice() = 0;
    virtual void CancelChoice() = 0;

public slots:
    void reject() override;

protected:
    RegisterPicker(const QString& name, const QString& caption, QWidget* parent);
    // Opens the snapshot of `sql` on the register and binds the grid to it, its first row current.
    void Bind(db::Database& gestion, const QString& sql, std::vector<ui::DataGridColumn> columns);
    // The current row, -1 when the grid has none.
    int CurrentRow() const;
    // Closes after an answer, whichever answer it was.
    void Answered();

private:
    bool answered_ = false;
};
