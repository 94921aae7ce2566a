/*
 * Builds the tools, bands and menus of a registry from a line-based text. The text is read twice:
 * the first pass only collects the kind of each id, the second creates and fills tools in the
 * order of the lines. An unindented line is a directive, and some directives open a block whose
 * indented lines are its entries. Tools are found or created through one shared helper, so a tool
 * may be named in several blocks and stay a single object.
 */
#include "platform/ui/toolbars/ToolDesign.h"

#include "platform/basic/Error.h"

#include <QHash>
#include <QSet>

namespace ui {

namespace {

// The number counts from 1 and includes blank and comment lines, so it matches the text as an
// editor shows it. What earlier lines put in the registry stays there.
[[noreturn]] void BadLine(int number, const QString& line) {
    basic::Raise(
        basic::err::InvalidProcedureCall,
        QStringLiteral("Ligne %1 de la définition des outils incomprise : %2").arg(number).arg(line));
}

// First word and the rest of a line.
std::pair<QString, QString> Split(const QString& text) {
    // Cuts at the first blank only, so the rest may hold blanks itself: "open Open file" gives
    // "open" and "Open file". A single word gives an empty rest.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {text, {}};
    return {text.left(blank), text.mid(blank + 1)};
}

struct Loader {
    ToolRegistry& registry;
    QHash<QString, ToolKind> kinds; // folded id -> kind

    // The kind matters only when the tool is created here; one already in the registry keeps its
    // own. The caption fills an empty name and never replaces one, so the first caption given
    // wins.
    Tool& Get(const QString& id, const QString& caption) {
        Tool* tool = registry.Find(id);
        if (!tool)
            tool = &registry.AddTool(id, kinds.value(id.toCaseFolded(), ToolKind::Button));
        if (!caption.isEmpty() && tool->Name().isEmpty())
            tool->SetName(caption);
        return *tool;
    }
};

} // namespace

void LoadToolDesign(ToolRegistry& registry, const QString& design) {
    const QStringList lines = design.split(QLatin1Char('\n'));
    Loader loader{registry, {}};

    // Kinds first, so that a tool named before its kind line still gets its kind.
    for (const QString& raw : lines) {
        // Trimming also drops the carriage return left by Windows line ends, which would otherwise
        // stick to the last word.
        const QString line = raw.trimmed();
        const auto [word, rest] = Split(line);
        ToolKind kind;
        if (word == QLatin1String("check"))
            kind = ToolKind::Check;
        else if (word == QLatin1String("combo"))
            kind = ToolKind::Combo;
        else if (word == QLatin1String("menu")) {
            // Only the first word is an id, the rest being the caption, whereas "check bold
            // italic" marks both words as ids.
            loader.kinds.insert(Split(rest).first.toCaseFolded(), ToolKind::Menu);
            continue;
        } else
            continue;
        for (const QString& id : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            loader.kinds.insert(id.toCaseFolded(), kind);
    }

    // The open block lasts from one line to the next; band and menu are set before their block
    // opens, so entries can use them without a null test.
    enum class Block { None, Band, Menu, Unplaced, Hidden } block = Block::None;
    Band* band = nullptr;
    Tool* menu = nullptr;
    int number = 0;
    for (const QString& raw : lines) {
        ++number;
        // Skipped before the block is touched, so a blank or comment line does not end it.
        if (raw.trimmed().isEmpty() || raw.trimmed().startsWith(QLatin1Char('#')))
            continue;
        // Tested on the raw line, since trimming removes the indentation. Only a space counts, not
        // a tab.
        const bool entry = raw.startsWith(QLatin1Char(' '));
        const QString line = raw.trimmed();
        const auto [word, rest] = Split(line);
        if (entry) {
            if (block == Block::None)
                BadLine(number, raw);
            if (word == QLatin1String("-")) {
                if (block == Block::Band)
                    band->AddSeparator();
                else if (block == Block::Menu)
                    menu->AddSeparator();
                else
                    BadLine(number, raw);
                continue;
            }
            // Under "unplaced" this call is the whole effect: the tool exists but is put on no
            // band or menu.
            Tool& tool = loader.Get(word, rest);
            if (block == Block::Band)
                band->AddTool(tool);
            else if (block == Block::Menu)
                menu->AddInstance(tool);
            else if (block == Block::Hidden)
                tool.SetVisible(false);
            continue;
        }
        // Already handled by the first pass. No tool is created here, only when another line names
        // it.
        if (word == QLatin1String("check") || word == QLatin1String("combo")) {
            block = Block::None;
        } else if (word == QLatin1String("band")) {
            const auto [name, where] = Split(rest);
            if (where == QLatin1String("menubar"))
                band = &registry.AddBand(name, BandKind::MenuBar);
            else {
                // With "top" or no side, the band keeps the dock side it was created with.
                band = &registry.AddBand(name, BandKind::ToolBar);
                if (where == QLatin1String("bottom"))
                    band->SetDock(DockSide::Bottom);
                else if (where == QLatin1String("left"))
                    band->SetDock(DockSide::Left);
                else if (where == QLatin1String("right"))
                    band->SetDock(DockSide::Right);
                else if (!where.isEmpty() && where != QLatin1String("top"))
                    BadLine(number, raw);
            }
            block = Block::Band;
        } else if (word == QLatin1String("menu")) {
            const auto [id, caption] = Split(rest);
            menu = &loader.Get(id, caption);
            block = Block::Menu;
        } else if (word == QLatin1String("unplaced")) {
            block = Block::Unplaced;
        } else if (word == QLatin1String("hidden")) {
            block = Block::Hidden;
        } else if (word == QLatin1String("alias")) {
            const auto [alias, id] = Split(rest);
            registry.AddAlias(alias, id);
            block = Block::None;
        } else {
            // These directives set one property, creating the tool if needed. Unlike an entry's
            // caption, "caption" replaces an existing name.
            const auto [id, value] = Split(rest);
            Tool& tool = loader.Get(id, {});
            if (word == QLatin1String("tip"))
                tool.SetToolTipText(value);
            else if (word == QLatin1String("caption"))
                tool.SetName(value);
            else if (word == QLatin1String("description"))
                tool.SetDescription(value);
            else if (word == QLatin1String("group"))
                tool.SetGroup(value);
            else if (word == QLatin1String("category"))
                tool.SetCategory(value);
            else if (word == QLatin1String("shortcut"))
                tool.SetShortcut(value);
            else if (word == QLatin1String("picture"))
                tool.SetPicture(value);
            else if (word == QLatin1String("type"))
                tool.SetType(value.toInt());
            else if (word == QLatin1String("editable"))
                tool.SetEditable(true);
            else if (word == QLatin1String("list"))
                tool.SetList(value.split(QLatin1Char('|')));
            else
                BadLine(number, raw);
            // Closes the block, so an indented line right after a property is an error.
            block = Block::None;
        }
    }
}

} // namespace ui
