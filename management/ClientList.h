#pragma once
#include "management/RegisterPicker.h"

// "Liste des clients": the clients of the register that have a number, in the order of their
// numbers. The chosen number is answered in DialogText2, the empty text when none was chosen.
class ClientList : public RegisterPicker {
    Q_OBJECT

public:
    ClientList(db::Database& gestion, QWidget* parent = nullptr);

    void LoadClients(db::Database& gestion);
    void ValidateChoice() override;
    void CancelChoice() override;
};
