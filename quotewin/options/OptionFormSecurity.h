#pragma once
#include "quotewin/options/OptionFormArea.h"

#include <QString>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
struct QuotationParameters;

// The page "Sé&curité" of the options dialog: the passwords of the quotation and of its
// environment, changed at once by their buttons, and the four locks of the environment, held here
// until the dialog's Ok writes them.
class OptionFormSecurity : public OptionFormArea {
public:
    explicit OptionFormSecurity(OptionForm& form) : OptionFormArea(form) {}

    // Password(4), (0), (1): the quotation's old, new and confirmed passwords; (5), (2), (3) the
    // environment's; (7) the environment's, for the locks. (6) does not exist.
    std::array<QLineEdit*, 8> Password{};
    // Command4(0) and (1) change the passwords, (2) to (5) toggle the locks.
    std::array<QPushButton*, 6> Command4{};
    // The state lines of the environment, supply kinds, labour kinds and currencies locks
    // (Label22, Label26, Label27, Label28).
    std::array<QLabel*, 4> LockLabels{};
    static QString LockStateText(int lock, bool locked);

    void BuildSecurityTab();
    // The quotation's flag of each lock, and the locks as the page has set them.
    static bool& LockOf(QuotationParameters& p, int lock);
    std::array<bool, 4> WorkingLocks{};

private:
    void ChangePassword(bool environment);
    void ToggleLock(int lock);
    void ShowLock(int lock);
    // Whether the typed text matches the stored password; a plain value of an older file that
    // matches is replaced by its protected form at once.
    bool CheckPassword(QString& stored, const QString& typed);
};
