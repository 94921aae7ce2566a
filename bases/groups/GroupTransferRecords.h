#pragma once
#include "bases/articles/TransferFile.h"
#include "bases/groups/GroupSourceLookup.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The records a group insertion writes into the transfer file: 15 lines each, the group header
// record(s) first, then one record per processed line of the group. They go through the transfer
// file's codec like every other writer's blocks.
namespace GroupTransfer {

// The trimmed group name cut into pieces of at most 250 characters, each cut at the last space
// between positions 250 and 125 (at 124 without one); at most 10 pieces.
QStringList HeaderPieces(const QString& groupName);

struct Header {
    QString name;
    double quantity = 1;
    QString pathSlot;     // " 3": the group base's data path with its leading blank
    QString baseFileName; // the group base's file name
    QString reference, unit;
    double sellingPrice = 0;
    int insertOptions = 0; // GroupInsertOptions
    double now = 0;        // the current date and time as a day serial
};
// One record per piece: "Titre de groupe" for the first ones, "Montant de groupe" with the
// group's figures for the last.
std::vector<TransferFile::Block> HeaderRecords(const Header& header);

// A line quantity as its record carries it: "." made the user's separator; empty for the zero
// line of a plain group.
QString QuantityText(double quantity, bool empty);

// The record of a line whose article was found.
TransferFile::Block ArticleRecord(const QString& quantityText, const GroupSourceLookup::Result& article,
                                  bool timeNotCounted, int insertOptions, double groupSellingPrice);
// The record of a line whose article could not be found or read: the keys as typed.
TransferFile::Block UnresolvedRecord(const QString& quantityText, const std::array<QString, 5>& keys, double now);

} // namespace GroupTransfer
