/*
 * Moves the toolbar control's personalisation between the preference file and a ToolRegistry, in
 * both directions. Reads go through PreferenceIn, where a missing key and an empty value both come
 * back as an empty string: the settings then leave the control alone, while the list of hidden
 * tools ends there. Writes go through Write, which logs a failure, so the callers above it only
 * pass the result on. Hiding runs from the numbered keys to a list of ids and then to the tools
 * themselves. NotSavedTold is the one piece of state kept between calls.
 */
#include "mainwin/ToolPersonalization.h"

#include "core/Localize.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/Log.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Profile.h"

#include <optional>

namespace ToolPersonalization {
namespace {

// The buffer the settings were always read into.
constexpr int BufferLength = 255;

// Stem of the numbered keys; the reader and the writer both append a number to it, starting at 1,
// so the two must change together.
const QString kHiddenKey = QStringLiteral("NoVisibleItem");

// Runs `apply` with the value of a key when it is there; a value that does not convert, or that
// the control refuses, is dropped.
template <typename Apply> void WithValue(const QString& key, Apply apply) {
    // Each call makes its own reading of the file, so the five settings come from five readings,
    // unlike the hidden tools, which share one.
    const QString value = ReadPreference(SettingsSection, key);
    if (value.isEmpty())
        return;
    // Covers both the conversion and the setter inside `apply`, so one bad value costs only its
    // own setting and the next ones are still read. Exceptions of other types pass through to the
    // caller.
    try {
        apply(value);
    } catch (const basic::Error&) {
    }
}

// Fixed English words whatever the language of the program, so that CBool can read back what was
// written.
QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool Write(const QString& section, const QString& key, const QString& value) {
    if (winsys::WritePrivateProfileString(section, key, value, PreferenceFile))
        return true;
    qCWarning(lcMainwin) << "could not write" << section << key << "to" << PreferenceFile;
    return false;
}

} // namespace

namespace {

// Takes the reading as a parameter so that many keys can be looked up in the same state of the
// file.
QString PreferenceIn(const winsys::ProfileReading& preferences, const QString& section, const QString& key) {
    QString value = preferences.String(section, key, QString(), BufferLength);
    // A QString can hold NUL characters within its length, so the cut is made explicitly: a value
    // of A, B, NUL, C becomes AB, and one that starts with NUL counts as empty.
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    return value;
}

} // namespace

QString ReadPreference(const QString& section, const QString& key) {
    return PreferenceIn(winsys::ProfileReading(PreferenceFile), section, key);
}

void ReadPersonalizedMenu(ui::ToolRegistry& bars) {
    WithValue(QStringLiteral("PersonalizedMenus"),
              [&](const QString& v) { bars.SetPersonalizedMenus(basic::CInt(v)); });
    WithValue(QStringLiteral("LargeIcons"), [&](const QString& v) { bars.SetLargeIcons(basic::CBool(v)); });
    WithValue(QStringLiteral("ShowToolTips"),
              [&](const QString& v) { bars.SetShowToolTips(basic::CBool(v)); });
    WithValue(QStringLiteral("ShowShortcutsInToolTips"),
              [&](const QString& v) { bars.SetShowShortcutsInToolTips(basic::CBool(v)); });
    WithValue(QStringLiteral("MenuAnimations"),
              [&](const QString& v) { bars.SetMenuAnimations(basic::CInt(v)); });
}

bool WritePersonalizedMenu(const ui::ToolRegistry& bars) {
    // The results are gathered with &= rather than &&, so a failed write does not stop the later
    // settings from being tried; one failure is enough to return false.
    bool ok = Write(SettingsSection, QStringLiteral("PersonalizedMenus"),
                    QString::number(bars.PersonalizedMenus()));
    ok &= Write(SettingsSection, QStringLiteral("LargeIcons"), BoolText(bars.LargeIcons()));
    ok &= Write(SettingsSection, QStringLiteral("ShowToolTips"), BoolText(bars.ShowToolTips()));
    ok &= Write(SettingsSection, QStringLiteral("ShowShortcutsInToolTips"),
                BoolText(bars.ShowShortcutsInToolTips()));
    ok &= Write(SettingsSection, QStringLiteral("MenuAnimations"), QString::number(bars.MenuAnimations()));
    return ok;
}

QStringList ReadHiddenMenuItems() {
    // The list is read from one state of the file, as it was written in one go.
    return ReadHiddenMenuItems(winsys::ProfileReading(PreferenceFile));
}

QStringList ReadHiddenMenuItems(const winsys::ProfileReading& preferences) {
    QStringList ids;
    // The loop has no upper bound of its own: only an empty value ends it. With items 1 and 2
    // filled, 3 empty and 4 filled, the result holds two ids and item 4 is never looked up.
    for (int n = 1;; ++n) {
        const QString id = PreferenceIn(preferences, HiddenSection, kHiddenKey + QString::number(n));
        if (id.isEmpty())
            return ids;
        ids << id;
    }
}

// The ids must not be empty, since an empty one would end the list when it is read back. An empty
// list writes just NoVisibleItem1 with an empty value, which reads as no hidden tools.
bool WriteHiddenMenuItems(const QStringList& ids) {
    // Stops at the first failure, before the end marker is written; the keys written until then
    // stay in the file.
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (!Write(HiddenSection, kHiddenKey + QString::number(i + 1), ids[i]))
            return false;
    // Saving two ids over an older list of five writes items 1 and 2 and empties item 3; items 4
    // and 5 stay in the file but are out of the reader's reach.
    return Write(HiddenSection, kHiddenKey + QString::number(ids.size() + 1), QString());
}

void HideToolsOfPreferences(ui::ToolRegistry& bars) {
    HideToolsOfPreferences(bars, winsys::ProfileReading(PreferenceFile));
}

// For a caller that already holds a reading of the file, so that the list comes from the same
// state as the other values taken from it.
void HideToolsOfPreferences(ui::ToolRegistry& bars, const winsys::ProfileReading& preferences) {
    HideTools(bars, ReadHiddenMenuItems(preferences));
}

void HideTools(ui::ToolRegistry& bars, const QStringList& ids) {
    // Not used by name: it is there for its lifetime, which has to span the whole loop, so it must
    // stay a named local declared before the first tool is changed.
    GestionSSMenu::ToolStates tools(bars);
    for (const QString& id : ids) {
        // An id in the file may name a tool the control does not have; Find then gives null and
        // the remaining ids are still handled.
        if (ui::Tool* tool = bars.Find(id)) {
            tool->SetVisible(false);
            // Hiding alone would look the same as a tool hidden by a view; the mark records that
            // the user did it, and the V of the state tables gives way to that.
            tool->SetTagVariant(1);
        }
    }
}

void TellNotSaved() {
    if (NotSavedTold)
        return;
    // Set before the box opens, so a save that fails while the message is on screen does not open
    // a second one. Nothing here resets it.
    NotSavedTold = true;
    ui::MsgBox(Localize::TranslateText(QStringLiteral(
                   "La personnalisation des menus et des barres d'outils n'a pas pu être enregistrée.")),
               ui::vbExclamation, QString());
}

} // namespace ToolPersonalization
