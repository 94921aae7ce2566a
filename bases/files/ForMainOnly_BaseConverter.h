#pragma once
#include <QString>
#include <QStringList>

// The hand-off to the outside price-list converter ZX6BASES.EXE, beside the running program: the
// data folder in use and the current quotation's currency and kind tables go to BaseTemp.TMP in
// the temporary folder (named in the converter's environment as the updater's is), then the
// converter starts and the program goes on without waiting for it.
namespace ForMainOnly {

inline const QString kBaseConverterName = QStringLiteral("ZX6BASES.EXE");
inline const QString kConverterHandOffName = QStringLiteral("BaseTemp.TMP");

// The 302 lines of BaseTemp.TMP for the current slot: the data path number after a blank, the
// 100 currency codes on three characters, the master currency, the 100 supply kinds and the 100
// labour kinds; empty tables when no quotation is open.
QStringList BaseConverterLines();

void RunBaseConverter();

} // namespace ForMainOnly
