#pragma once
#include "management/RegisterPicker.h"

// "Liste des devis": the quotations of the register that have a number, in the order of their
// numbers. The chosen quotation's key is answered in DialogNumber3, 0 when none was chosen.
class QuotationsList : public RegisterPicker {
    Q_OBJECT

public:
    QuotationsList(db::Database& gestion, QWidget* parent = nullptr);

    void LoadQuotations(db::Database& gestion);
    void ValidateChoice() override;
    void CancelChoice() override;
};
