/*
 * Turns the macro file into blocks of text lines and back. Readers call ReadBlocks, then FindBlock
 * and FromBlock; a save changes lines in the blocks, using ToBlock or EmptyBlock, and passes them
 * all to Write. Position alone divides the file into blocks, so the line count of each block
 * matters.
 */
#include "reportgen/window/MacroFile.h"

#include "core/Globals.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"

namespace MacroFile {

namespace {

const QString kEndOfBlock = QStringLiteral("------------------");

QString Flag(bool on) { return on ? QStringLiteral(" 1 ") : QStringLiteral(" 0 "); }

bool OptionOn(const QString& line) {
    bool ok = false;
    const int v = line.trimmed().toInt(&ok);
    return ok && v != 0;
}

} // namespace

// ProgramFolder has to end with a separator, since none is added here.
QString Path() { return ProgramFolder + QStringLiteral("ZXXLMacr.INI"); }

std::vector<QStringList> ReadBlocks() {
    QStringList lines;
    try {
        if (fs::FileExists(Path()))
            lines = fs::ReadTextLines(Path());
    } catch (const std::exception&) {
        // An unreadable file is treated like a missing one: every line reads as empty.
        lines.clear();
    }
    std::vector<QStringList> blocks;
    for (int k = 0; k < kSlots; ++k) {
        QStringList block;
        for (int i = 0; i < kLines; ++i) {
            const qsizetype at = qsizetype(k) * kLines + i;
            block << (at < lines.size() ? lines[at] : QString());
        }
        blocks.push_back(block);
    }
    return blocks;
}

// The first match wins. An empty first line fails toInt, so it is not taken for slot 0.
int FindBlock(const std::vector<QStringList>& blocks, int slot) {
    for (size_t k = 0; k < blocks.size(); ++k) {
        bool ok = false;
        const int v = blocks[k].value(0).trimmed().toInt(&ok);
        if (ok && v == slot)
            return int(k);
    }
    return -1;
}

Slot FromBlock(const QStringList& b) {
    Slot s;
    s.name = b.value(1);
    s.exportFile = b.value(2);
    s.masterFile = b.value(3);
    s.resultFile = b.value(4);
    s.removeHiddenCols = OptionOn(b.value(5));
    s.removeFirstPageHeader = OptionOn(b.value(6));
    s.removeNextHeaders = OptionOn(b.value(7));
    s.launch = OptionOn(b.value(8));
    s.profileFile = b.value(9);
    s.removeOptionHeader = OptionOn(b.value(10));
    return s;
}

QStringList ToBlock(int slot, const Slot& s) {
    return {QString::number(slot), s.name, s.exportFile, s.masterFile, s.resultFile, Flag(s.removeHiddenCols),
            Flag(s.removeFirstPageHeader), Flag(s.removeNextHeaders), Flag(s.launch), s.profileFile,
            Flag(s.removeOptionHeader), Flag(false), Flag(false), Flag(false), kEndOfBlock};
}

// Options start on here, whereas a default Slot has them off.
QStringList EmptyBlock(int k) {
    Slot s;
    s.removeHiddenCols = s.removeFirstPageHeader = s.removeNextHeaders = s.launch = s.removeOptionHeader = true;
    return ToBlock(k, s);
}

bool Write(const std::vector<QStringList>& blocks) {
    QString text;
    for (const QStringList& b : blocks)
        for (const QString& line : b)
            text += line + QStringLiteral("\r\n");
    try {
        fs::WriteAllBytesAtomic(Path(), fs::EncodeText(text, fs::TextEncoding::Cp1252OrUtf8));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Only blanks start a word, not path separators: "C:\MES DOCS\MACRO UN.XLS" becomes "C:\mes
// Docs\macro Un.xls".
QString ProperCase(const QString& path) {
    QString out = path.trimmed().toLower();
    bool start = true;
    for (QChar& c : out) {
        // Words are what blanks separate, as the old program's proper case has them.
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

} // namespace MacroFile
