#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// The transfer file "ZXArticl.TMP" of the user's temporary folder, through which articles and
// groups leave their windows for a build-up sheet, a group or a virtual base: a header line, the
// number of blocks, then the blocks of a fixed number of lines each (16 for a standard article,
// 17 for an article of a virtual base, 15 for a line of a group). Windows-1252, CR LF line ends,
// numbers with the user's decimal separator and no grouping, dates as day serials. Every writer
// and every reader goes through this one codec.
namespace TransferFile {

enum class BlockKind { Group = 15, Standard = 16, Virtual = 17 };

inline const QString kFileName = QStringLiteral("ZXArticl.TMP");
inline const QString kHeader = QStringLiteral("Buffer to transfer data from articles database to minute");

// TempFolder + "ZXArticl.TMP".
QString Path();

// One block: its lines as written, without line ends.
using Block = QStringList;

// --- values as every reader converts them back
// A number with the user's decimal separator, no grouping; a value without a number (Null) is
// an empty line.
QString Number(double value);
QString Number(const QVariant& value);
// A date as its day serial (time of day as the fraction, to the second); "" without a value.
QString Date(const QVariant& value);
// A text as stored, not trimmed; "" without a value.
QString Text(const QVariant& value);

// A number line read back: trimmed, the user's separator; an empty or unreadable line is 0.
double ReadNumber(const QString& line);
// A text line read back: every double quote becomes an apostrophe.
QString ReadText(const QString& line);

// The file written from scratch: header, count, blocks. Raises the file layer's error.
void Write(const QString& path, const std::vector<Block>& blocks);
// The count written in line 2 may differ from the blocks that follow (a writer that stops part
// way writes its real count).
void Write(const QString& path, int count, const std::vector<Block>& blocks);

struct Contents {
    // The header line is ours and line 2 holds a whole count: anything else is no transfer file.
    bool wellFormed = false;
    int count = 0;
    std::vector<Block> blocks;
};
// Reads the blocks of one kind, stopping at the count or at the end of the file (a last block cut
// short is dropped). False when the file is missing or unreadable.
bool Read(const QString& path, BlockKind kind, Contents& out);

// --- a block as the build-up sheet takes it: quotes made apostrophes, lines trimmed, numbers
// read with the user's separator (an empty line is 0)
struct Record {
    QString description, reference, familly, userField, supplier, unit, currency;
    double supplyKind = 0, timePerUnit = 0, timeKind = 0, price = 0, discount = 0, articleDate = 0;
    double quantity = 0, forcedPrice = 0;
    // The discount line as written: the net-price insertion reads it again.
    QString discountText;
    // Line 17 of a virtual block.
    QString source;
    // Line 1 of a group block: the source base, and the mark of a line whose time is not counted
    // (its time and labour kind then read as 0).
    int pathNumber = 0;
    QString baseName;
    bool noLabour = false;
};
Record ParseBlock(const Block& block, BlockKind kind);

// --- the standard block of an article
struct ArticleValues {
    QVariant description, reference, familly, userDefinedField, supplier, unit, currencies;
    QVariant supplyKind, workTime, kindOfWork, hardPrice, priceOff;
    QVariant baseDate, alterDate;
    double quantity = 0;
    QVariant sellingPriceForced;
    // Line 17 of a virtual block: "PP - Base name", cut to 40 characters.
    QString source;
};
// 16 lines, or 17 for a virtual block.
Block ArticleBlock(const ArticleValues& values, BlockKind kind = BlockKind::Standard);
// The block of an article that disappeared between choice and transfer: empty texts, 0 for the
// dates, quantity and forced price.
Block VanishedArticleBlock(BlockKind kind = BlockKind::Standard);
// Line 17's source: two-digit path number, " - ", the base's file name in proper case, cut to 40.
QString SourceLine(int pathNumber, const QString& baseFileName);
// The path number and base name of a source line (0 and "" when it holds none).
void ParseSourceLine(const QString& line, int& pathNumber, QString& baseName);

// --- the group block: line 1 in fixed columns
struct GroupLine {
    QString quantity;    // columns 1-10; blank for a title line
    QString pathNumber;  // columns 11-20; blank when none
    QString baseName;    // columns 21-100
    QString description; // column 101 onwards
};
QString ComposeGroupLine(const GroupLine& line);
// The reader's view: quantity and path trimmed (the path "00"-formatted when it is a number other
// than 0), the base name trimmed, the description at most 255 characters.
GroupLine ParseGroupLine(const QString& line);
// A description ending with this marker is an article whose time is not counted.
inline const QString kTimeNotCounted = QStringLiteral("{{[]}}");
// The family line of the group title and group amount blocks.
inline const QString kGroupTitle = QStringLiteral("Titre de groupe");
inline const QString kGroupAmount = QStringLiteral("Montant de groupe");

} // namespace TransferFile
