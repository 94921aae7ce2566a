#pragma once
#include "core/Localize.h"
#include "core/ToolStates.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/shell/Poste.h"

#include <QString>
#include <initializer_list>

// What the in-cell edits and the selection changes of the three sheets share, whichever area
// handles the sheet: the toolbars set at once, and the erase tool off for the time of an edit.
namespace PosteEditTools {

// The tool's identifier as the toolbars know it.
inline QString L(const char* id) {
    return Localize::KeepLiteral(QString::fromUtf8(id));
}

inline void Enable(core::ToolStates& tools, std::initializer_list<const char*> ids, bool enabled) {
    for (const char* id : ids)
        tools.SetEnabled(L(id), enabled);
}

// The toolbars changed at once, drawn once; nothing without a main window.
template <typename F> void WithTools(F&& change) {
    if (ui::ToolRegistry* bars = Poste::MainTools()) {
        core::ToolStates tools(*bars);
        change(tools);
    }
}

inline bool Within(int value, int first, int last) {
    return value >= first && value <= last;
}

// The sum of a selection as the status bar shows it: a plain number written with a point.
inline QString SumText(double sum) {
    QString text = QString::number(sum, 'g', 15);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

// The edit tools' state that the end of the edit gives back, and the erase tool off meanwhile.
inline void NoteAndDisableEraseTool(bool& wasEnabled) {
    ui::ToolRegistry* bars = Poste::MainTools();
    if (!bars)
        return;
    if (ui::Tool* erase = core::ToolStates::DesignTool(*bars, QStringLiteral("ID_Effacer")))
        wasEnabled = erase->Enabled();
    core::ToolStates tools(*bars);
    tools.SetEnabled(QStringLiteral("ID_Effacer"), false);
}

} // namespace PosteEditTools
