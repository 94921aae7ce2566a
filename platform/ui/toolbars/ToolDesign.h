#pragma once
#include "platform/ui/toolbars/ToolRegistry.h"

#include <QString>

namespace ui {

// Builds the design content of a control from a small text, the way a form's design file would:
//
//   check ID_Bold ID_Italic        kinds of the tools named (default: command button);
//   combo ID_Font ...              a tool that heads a "menu" block is a menu tool
//   tip ID_Font Choix des polices  the tool tip of one tool
//   band General top               a toolbar (top, bottom, left, right) or "band Menu menubar",
//     ID_NouveauDevis              followed by its entries, one a line, "-" for a separator
//     -
//   menu ID_Fichier &Fichier       a menu tool with its caption, followed by its entries:
//     ID_Save &Enregistrer         an id, then the caption (given once is enough)
//   unplaced                       tools defined but placed nowhere, one a line
//   hidden                         tools defined, hidden and placed nowhere
//   alias ID_Zoom ID_Zoom...       a second spelling of an id
//   caption|tip|description|group|category|shortcut|picture|type|list ID value
//                                  one property of one tool ("list" items separated by "|");
//   editable ID_Font               a combo whose text the user may type
//
// Lines starting with "#" are comments. Tools are added in the order they first appear. A line
// the loader does not understand fails with error 5 naming the line: the design is ours and a
// fault in it must show at once.
void LoadToolDesign(ToolRegistry& registry, const QString& design);

} // namespace ui
