#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// ZXXLMacr.INI of the program folder: ten blocks of fifteen lines, one a macro slot, in slot
// order. Missing or short files read as empty lines; a block is the slot's when its first line
// reads as the slot's number (a line that is no number matches no slot).
namespace MacroFile {

inline constexpr int kSlots = 10;
inline constexpr int kLines = 15;

// One slot as the run and the definition window use it.
struct Slot {
    QString name;
    QString exportFile;
    QString masterFile;
    QString resultFile;
    QString profileFile;
    bool removeHiddenCols = false;
    bool removeFirstPageHeader = false;
    bool removeNextHeaders = false;
    bool launch = false;
    bool removeOptionHeader = false;
};

QString Path();
// The ten blocks as read, each padded to fifteen lines.
std::vector<QStringList> ReadBlocks();
// The block position of a slot; -1 when none matches.
int FindBlock(const std::vector<QStringList>& blocks, int slot);
// A block's lines as a slot (option lines: on when a number other than 0).
Slot FromBlock(const QStringList& block);
// The lines of a slot's block at position `slot`.
QStringList ToBlock(int slot, const Slot& s);
// The block a new file has at position k.
QStringList EmptyBlock(int k);
// The file written whole in one replacement, CR LF after every line; false when it could not be.
bool Write(const std::vector<QStringList>& blocks);
// Trimmed, each word's first letter in upper case and the others in lower case.
QString ProperCase(const QString& path);

} // namespace MacroFile
