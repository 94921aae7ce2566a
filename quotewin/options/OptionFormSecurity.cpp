// The tab "Sé&curité" of the options dialog: the passwords of the quotation and of its
// environment, changed at once by their buttons, and the four locks of the environment, held by
// the dialog until Ok. They keep a user from changing the quotation by mistake; they are no
// protection against someone set on reading or changing it.
#include "quotewin/options/OptionFormSecurity.h"
#include "quotewin/options/OptionForm.h"

#include "core/Localize.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/QuotationPassword.h"
#include "quotefile/QuotationSettings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The literal is read as UTF-8, so the accented captions reach TranslateText intact provided this
// source stays saved as UTF-8. The French text itself is what the translation receives, so
// rewording a caption here also changes what has to be translated.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Makes new passwords indifferent to case and to outer spaces: " Abc " and "ABC" both become
// "ABC". The new password, its confirmation and a plain stored value about to be protected all
// pass through here, so they must keep sharing this one rule.
QString Normalised(const QString& text) {
    return text.trimmed().toUpper();
}

} // namespace

// The row is the lock's number and the column its state: lock 3 held closed gives "MONNAIES
// VERROUILLEES". A number outside 0 to 3 gives an empty text instead of reading past the table.
QString OptionFormSecurity::LockStateText(int lock, bool locked) {
    static const char* const texts[4][2] = {
        {"ENVIRONNEMENT DEVERROUILLE", "ENVIRONNEMENT VERROUILLE"},
        {"TYPES DE FOURNITURES DEVERROUILLES", "TYPES DE FOURNITURES VERROUILLES"},
        {"TYPES DE MAIN D'OEUVRE DEVERROUILLES", "TYPES DE MAIN D'OEUVRE VERROUILLES"},
        {"MONNAIES DEVERROUILLEES", "MONNAIES VERROUILLEES"}};
    return lock >= 0 && lock < 4 ? T(texts[lock][locked ? 1 : 0]) : QString();
}

// Returns a reference into the parameters, so the same mapping serves for reading a flag and for
// writing it. Any number other than 0, 1 or 2 falls to the currency lock, so callers must keep to
// 0 to 3.
bool& OptionFormSecurity::LockOf(QuotationParameters& p, int lock) {
    switch (lock) {
    case 0:
        return p.EnvironIsLocked;
    case 1:
        return p.SPKindIsLocked;
    case 2:
        return p.WFKindIsLocked;
    default:
        return p.CurrencyIsLocked;
    }
}

// Builds the three frames first and reads the quotation last, because ShowLock writes into labels
// and buttons that must already exist. The indexes given to passwordBox and button are the slots
// ChangePassword and ToggleLock look up; they don't follow the order on screen.
void OptionFormSecurity::BuildSecurityTab() {
    QWidget* page = form_.Page(2);
    new QVBoxLayout(page);
    const auto frame = [page](const char* caption) {
        auto* box = new QGroupBox(T(caption), page);
        new QGridLayout(box);
        page->layout()->addWidget(box);
        return box;
    };
    // Adds one caption and its masked field on a grid row, then files the field under its index.
    // Slot 7, for example, gets the object name "Password7".
    const auto passwordBox = [this](QGroupBox* box, int index, const char* caption, int row) {
        auto* grid = qobject_cast<QGridLayout*>(box->layout());
        grid->addWidget(new QLabel(T(caption), box), row, 0);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("Password%1").arg(index));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(ForMainOnly::QuotationPasswordLength);
        grid->addWidget(edit, row, 1);
        Password[size_t(index)] = edit;
    };
    const auto button = [this](QGroupBox* box, int index, const QString& caption, int row, int col) {
        auto* b = new QPushButton(caption, box);
        b->setObjectName(QStringLiteral("Command4_%1").arg(index));
        qobject_cast<QGridLayout*>(box->layout())->addWidget(b, row, col);
        Command4[size_t(index)] = b;
    };
    QGroupBox* locks = frame("Verrouiller / déverrouiller l'environnement");
    // This single field guards all four locks: ToggleLock reads it whichever button is pressed.
    passwordBox(locks, 7, "Mot de passe d'accès à l'environnement", 0);
    for (int lock = 0; lock < 4; ++lock) {
        auto* label = new QLabel(locks);
        static const char* const names[4] = {"Label22", "Label26", "Label27", "Label28"};
        label->setObjectName(QString::fromLatin1(names[lock]));
        qobject_cast<QGridLayout*>(locks->layout())->addWidget(label, lock + 1, 0);
        LockLabels[size_t(lock)] = label;
        // The buttons of locks 0 to 3 take slots 2 to 5, since 0 and 1 change the passwords. The
        // caption stays empty here because it depends on the state, which ShowLock writes.
        button(locks, lock + 2, QString(), lock + 1, 1);
    }
    QGroupBox* environment = frame("Changer le mot de passe d'accès à l'environnement");
    passwordBox(environment, 5, "Ancien mot de passe", 0);
    passwordBox(environment, 2, "Nouveau mot de passe d'accès à l'environnement", 1);
    passwordBox(environment, 3, "Confirmer le nouveau mot de passe", 2);
    button(environment, 1, T("C&hanger"), 3, 1);
    QGroupBox* quotation = frame("Changer le mot de passe d'accès au devis");
    passwordBox(quotation, 4, "Ancien mot de passe", 0);
    passwordBox(quotation, 0, "Nouveau mot de passe d'accès au devis", 1);
    passwordBox(quotation, 1, "Confirmer le nouveau mot de passe", 2);
    button(quotation, 0, T("&Changer"), 3, 1);
    auto* note = new QLabel(T("Les mots de passe et les verrous évitent de modifier le devis par mégarde ; ils ne le "
                              "protègent pas contre une personne décidée à le lire ou à le modifier."),
                            page);
    note->setWordWrap(true);
    page->layout()->addWidget(note);
    qobject_cast<QVBoxLayout*>(page->layout())->addStretch();

    // Without a current quotation the page is still complete but disabled, its lock lines are
    // blank and no button is connected.
    QuotationSettingsLink* link = CurrentQuotationSettings();
    if (!link) {
        page->setEnabled(false);
        return;
    }
    for (int lock = 0; lock < 4; ++lock) {
        // A copy of the flag: toggling changes WorkingLocks and leaves the quotation's own flag
        // alone.
        WorkingLocks[size_t(lock)] = LockOf(link->Parameters(), lock);
        ShowLock(lock);
        QObject::connect(Command4[size_t(lock + 2)], &QPushButton::clicked, &form_,
                         [this, lock] { ToggleLock(lock); });
    }
    // With form_ as context the connections end with the dialog, but the lambdas hold this object,
    // which must therefore live as long as the dialog can send clicks.
    QObject::connect(Command4[0], &QPushButton::clicked, &form_, [this] { ChangePassword(false); });
    QObject::connect(Command4[1], &QPushButton::clicked, &form_, [this] { ChangePassword(true); });
}

// Brings the label and the button into line with WorkingLocks, so it has to run after each change
// of that array. The button names the action to come, not the present state: a closed lock shows
// red text beside "&Deverrouiller".
void OptionFormSecurity::ShowLock(int lock) {
    const bool locked = WorkingLocks[size_t(lock)];
    QLabel* label = LockLabels[size_t(lock)];
    label->setText(LockStateText(lock, locked));
    QPalette palette = label->palette();
    // The open state takes the palette's highlight colour, so it follows the user's theme, while
    // red is fixed.
    palette.setColor(QPalette::WindowText, locked ? QColor(Qt::red) : palette.color(QPalette::Highlight));
    label->setPalette(palette);
    Command4[size_t(lock + 2)]->setText(T(locked ? "&Deverrouiller" : "&Verrouiller"));
}

// The stored text is taken by reference because a successful check may rewrite it, and the
// quotation is then marked for saving. An empty password stays empty and an already protected one
// is left as it is, which prevents protecting it twice. A plain " abc " that matches is replaced
// by the protected form of "ABC".
bool OptionFormSecurity::CheckPassword(QString& stored, const QString& typed) {
    if (!ForMainOnly::QuotationPasswordMatches(stored, typed))
        return false;
    if (!stored.trimmed().isEmpty() && !ForMainOnly::IsProtectedQuotationPassword(stored)) {
        stored = ForMainOnly::ProtectQuotationPassword(Normalised(stored));
        CurrentQuotationSettings()->SetNeedToSave();
    }
    return true;
}

void OptionFormSecurity::ChangePassword(bool environment) {
    QuotationSettingsLink* link = CurrentQuotationSettings();
    if (!link)
        return;
    QuotationParameters& p = link->Parameters();
    // A reference into the quotation's parameters: the assignment further down takes effect at
    // once, without waiting for Ok.
    QString& stored = environment ? p.MyEnvironPassword : p.MyFilePassword;
    QLineEdit* old = Password[environment ? 5 : 4];
    QLineEdit* fresh = Password[environment ? 2 : 0];
    QLineEdit* confirmation = Password[environment ? 3 : 1];
    // The old password is tested before the new one is looked at. On failure only the old field is
    // emptied, so the new password and its confirmation need not be typed again.
    if (!CheckPassword(stored, old->text())) {
        ui::MsgBox(T("L'ancien mot de passe est incorrect !"), ui::vbCritical, T("Mot de passe incorrect"));
        old->clear();
        old->setFocus();
        return;
    }
    const QString typed = Normalised(fresh->text());
    // Both sides are normalised before comparing, so "Test" and "test " agree.
    if (typed != Normalised(confirmation->text())) {
        ui::MsgBox(T("La confirmation du mot de passe ne concorde pas. Le mot de passe va reprendre à sa valeur "
                     "antérieure."),
                   ui::vbCritical, T("Mots de passe non conformes"));
        fresh->clear();
        confirmation->clear();
        fresh->selectAll();
        fresh->setFocus();
    } else {
        // Two empty fields agree with each other and remove the password, which is why an empty
        // text is stored as such and not protected.
        stored = typed.isEmpty() ? QString() : ForMainOnly::ProtectQuotationPassword(typed);
        // First index: quotation or environment; second: changed or removed.
        static const char* const done[2][2] = {
            {"Le mot de passe du fichier a été changé !", "Le mot de passe du fichier a été supprimé !"},
            {"Le mot de passe de l'environnement a été changé !", "Le mot de passe de l'environnement a été supprimé !"}};
        ui::MsgBox(T(done[environment ? 1 : 0][typed.isEmpty() ? 1 : 0]), ui::vbInformation,
                   T(typed.isEmpty() ? "Mot de passe supprimé" : "Mot de passe modifié"));
    }
    link->SetNeedToSave();
}

// The password is checked at each click, for closing a lock as well as for opening it. It is not
// cleared after a success, so several locks can be toggled in a row without typing it again.
void OptionFormSecurity::ToggleLock(int lock) {
    QuotationSettingsLink* link = CurrentQuotationSettings();
    if (!link)
        return;
    if (!CheckPassword(link->Parameters().MyEnvironPassword, Password[7]->text())) {
        ui::MsgBox(T("Le mot de passe est incorrect !"), ui::vbCritical, T("Mot de passe incorrect"));
        Password[7]->clear();
        Password[7]->setFocus();
        return;
    }
    WorkingLocks[size_t(lock)] = !WorkingLocks[size_t(lock)];
    ShowLock(lock);
    link->SetNeedToSave();
}
