#pragma once
#include <QString>

// What a stopped or failed save, conversion or version check of a quotation may leave beside its
// file: the hidden partial copy of a write to one of its files (".Rue.zxt.~k3J9aB"), the save's
// transfer copy ("Rue.zxt"), the partial copies of a compression into its archive whose writer is
// gone, and the scratch databases of a conversion in its folder (Convert.TMP, ZXUPGRAD.TMP,
// TempFile001.tmp). ZXREPAIR.TMP is not one of them: a repair that could not put its result in
// place tells the user to keep it.
namespace ForMainOnly {

// Removes the leftovers of the quotation `path` (.DEV or .DVZ), unless another program has the
// quotation open, whose save may be at work; a file still in use (a write or a conversion at work
// in another program) stays. The number removed.
int RemoveQuotationLeftovers(const QString& path);
// The same for every quotation of the recent-file list, as the program starts.
int RemoveLeftoversOfRecentFiles();

} // namespace ForMainOnly
