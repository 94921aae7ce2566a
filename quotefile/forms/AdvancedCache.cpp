/*
 * Lets the user edit three settings held in globals: the cache drive letter, the number of cached
 * files to keep and the idle delay in seconds. The constructor builds the controls and ends with
 * Form_Load, which turns the globals into list selections and text. What is typed or chosen
 * reaches the globals only when Command1_Click converts the controls back, saves the settings and
 * closes. Both directions go through the entry texts, so the drive letter must stay third from the
 * end of its entry, and the delays must be shown and compared in the same language.
 */
#include "quotefile/forms/AdvancedCache.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_Settings.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/Drives.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "quotefile/CacheFolders.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using Localize::KeepLiteral;
using Localize::TranslateText;

namespace {

QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}

// The entry is the untranslated text, translated both when the list is filled and when a choice is
// looked up. The rows must stay in ascending seconds, since DelayIndexOf takes the first one that
// is large enough.
struct Delay {
    const char* entry;
    int32_t seconds;
};
// The delays offered, with the largest number of seconds each entry stands for.
constexpr Delay Delays[] = {{"30 secondes", 30}, {"1 minute", 60},    {"2 minutes", 120}, {"3 minutes", 180},
                            {"5 minutes", 300},  {"10 minutes", 600}, {"Jamais", 10000}};
// Position of "2 minutes" in Delays. The fallbacks of 120 seconds in SecondsOfDelay, Form_Load and
// Command1_Click are the same choice and have to change with it.
constexpr int DefaultDelayIndex = 2;

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

AdvancedCache::AdvancedCache(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AdvancedCache"));
    setWindowTitle(T("Paramètres d'optimisation"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WrappedLabel(T("Ces paramètres ne devraient être modifiés que par des informaticiens, "
                                     "des administrateurs réseaux ou des "
                                     "personnels disposant d'une connaissance suffisante pour appréhender "
                                     "les contraintes de débit sur les "
                                     "réseaux locaux."),
                                   this));
    layout->addWidget(
        WrappedLabel(T("Les risques de dégradation de performance, voire de 'plantage' du système sont "
                       "réels si ces paramètres sont mal attribués."),
                     this));

    auto* cacheFrame = new QGroupBox(T("Unité qui supporte la mémoire cache (disque local)"), this);
    auto* cacheLayout = new QFormLayout(cacheFrame);
    Combo1 = new ui::ComboBox(ui::vbComboDropdownList, cacheFrame);
    Text1 = new ui::TextBox(cacheFrame);
    Text1->SetMaxLength(2);
    Text1->SetDigitsOnly(true);
    cacheLayout->addRow(Combo1);
    cacheLayout->addRow(T("Nb de fichiers à conserver dans le cache :"), Text1);
    layout->addWidget(cacheFrame);

    auto* delayFrame = new QGroupBox(T("Délai de réduction et de déconnexion des bases de données"), this);
    auto* delayLayout = new QVBoxLayout(delayFrame);
    Combo2 = new ui::ComboBox(ui::vbComboDropdownList, delayFrame);
    delayLayout->addWidget(Combo2);
    delayLayout->addWidget(WrappedLabel(T("La valeur indiquée ici est celle qui sera utilisée pour réduire "
                                          "une base de données en cas d'inactivité "
                                          "et"),
                                        delayFrame));
    delayLayout->addWidget(WrappedLabel(T("également pour la déconnecter ensuite. Cela permet notamment "
                                          "d'éviter de surcharger le réseau et de "
                                          "permettre aux utilisateurs autorisés d'éditer les données même si "
                                          "d'autres utilisateurs les ont laissés "
                                          "ouvertes sur leur poste."),
                                        delayFrame));
    delayLayout->addWidget(WrappedLabel(
        T("La déconnexion est ignorée lorsque les bases sont placées en mode 'Edition'."), delayFrame));
    layout->addWidget(delayFrame);

    auto* buttons = new QHBoxLayout;
    Command1 = new ui::CommandButton(T("&Valider"), this);
    Command2 = new ui::CommandButton(T("&Annuler"), this);
    Command3 = new ui::CommandButton(T("&Rétablir les valeurs par défaut"), this);
    for (auto* b : {Command1, Command2, Command3})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(Command1, &ui::CommandButton::Click, this, &AdvancedCache::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &AdvancedCache::Command2_Click);
    connect(Command3, &ui::CommandButton::Click, this, &AdvancedCache::Command3_Click);

    // Comes last because it fills and selects in lists that must already exist.
    Form_Load();
}

QString AdvancedCache::GetDriveStrings() {
    QString roots;
    for (const QString& root : fs::DriveRoots())
        roots += root + QChar(0);
    return roots;
}

// Only the first character left after trimming counts, in upper case, so " c:\" is looked up as C.
// A blank root gets the text of NoRootDir without a lookup.
QString AdvancedCache::GetDriveTypeText(const QString& root) {
    const QString trimmed = basic::Trim(root);
    if (trimmed.isEmpty())
        return fs::DriveTypeText(fs::DriveType::NoRootDir);
    const fs::DriveType type = fs::GetDriveType(trimmed.front().toUpper());
    switch (type) {
    case fs::DriveType::Unknown:
    case fs::DriveType::NoRootDir:
    case fs::DriveType::Removable:
    case fs::DriveType::Fixed:
    case fs::DriveType::Remote:
    case fs::DriveType::CDRom:
    case fs::DriveType::RamDisk:
        return fs::DriveTypeText(type);
    }
    return {};
}

void AdvancedCache::sListAllDrives() {
    Combo1->Clear();
    // Splitting on the null leaves an empty part after the last root, which SkipEmptyParts drops.
    // The root has to end the entry, because the drive letter is later read back from there.
    for (const QString& root : GetDriveStrings().split(QChar(0), Qt::SkipEmptyParts))
        if (GetDriveTypeText(root) == fs::DriveTypeText(fs::DriveType::Fixed))
            Combo1->AddItem(T("Disque local : ") + root);
}

// Rounds up to the next delay offered: 90 exceeds 30 and 60 but fits 120, which gives index 2.
// Zero or a negative number gives the default entry.
int AdvancedCache::DelayIndexOf(int32_t seconds) {
    if (seconds <= 0)
        return DefaultDelayIndex;
    // The loop stops before the last row, so a delay above 600 seconds shows as "Jamais", even one
    // beyond that row's 10000.
    for (int i = 0; i < 6; ++i)
        if (seconds <= Delays[i].seconds)
            return i;
    return 6;
}

// The value stored is the row's own, not the one the window opened with: a setting of 90 shows as
// "2 minutes" and is saved as 120. A text that matches no row gives 120.
int32_t AdvancedCache::SecondsOfDelay(const QString& entry) {
    for (const Delay& d : Delays)
        if (entry == T(d.entry))
            return d.seconds;
    return 120;
}

void AdvancedCache::Form_Load() {
    sListAllDrives();
    Combo1->SetListIndex(-1);
    const QString current = basic::Trim(CacheDrive);
    for (int i = 0; i < Combo1->ListCount(); ++i) {
        const QString entry = Combo1->List(i);
        // Mid counts from 1: "Disque local : C:\" has 18 characters, so position 16 holds the C.
        // Counting from the end keeps this right when the translated prefix has another length.
        // With no match the list stays unselected.
        if (!current.isEmpty() &&
            basic::Mid(entry, basic::Len(entry) - 2, 1).compare(current.left(1), Qt::CaseInsensitive) == 0) {
            Combo1->SetListIndex(i);
            break;
        }
    }
    for (const Delay& d : Delays)
        Combo2->AddItem(T(d.entry));
    // The setting itself is corrected here, not just its display, so this change remains even when
    // the window is cancelled.
    if (IdleDisconnectDelay <= 0)
        IdleDisconnectDelay = 120;
    Combo2->SetListIndex(DelayIndexOf(IdleDisconnectDelay));
    Text1->SetText(QString::number(ForMainOnly::CheckedFilesToKeep()));
}

void AdvancedCache::Command1_Click() {
    // With no drive selected the text is empty, and the cache drive is then stored as empty rather
    // than left as it was.
    const QString drive = Combo1->ListIndex() >= 0 ? Combo1->Text() : QString();
    // The entry ends with the drive's root ("C:\"): its letter is the third character from the end.
    CacheDrive =
        basic::Len(drive) >= 3 ? basic::UCase(basic::Mid(drive, basic::Len(drive) - 2, 1)) : QString();
    bool ok = false;
    const int typed = basic::Trim(Text1->Text()).toInt(&ok);
    // Text that is not a number, an empty box included, leaves the previous count in place. The
    // clamp keeps the value within what an int16_t can hold.
    if (ok) {
        CacheFilesToKeep = static_cast<int16_t>(std::clamp(typed, 0, 999));
    }
    ForMainOnly::CheckedFilesToKeep();
    IdleDisconnectDelay = Combo2->ListIndex() >= 0 ? SecondsOfDelay(Combo2->Text()) : 120;
    Wendrix::SaveSettings();
    accept();
}

void AdvancedCache::Command2_Click() {
    reject();
}

// Changes the controls only: the first fixed drive, or no selection when there is none, 2 minutes
// and 50 files. The settings stay as they are until the user validates.
void AdvancedCache::Command3_Click() {
    Combo1->SetListIndex(Combo1->ListCount() > 0 ? 0 : -1);
    Combo2->SetListIndex(DefaultDelayIndex);
    Text1->SetText(QStringLiteral("50"));
}
