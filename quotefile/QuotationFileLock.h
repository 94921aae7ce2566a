#pragma once
#include "platform/fs/FileLock.h"

#include <QString>

// The lock an open quotation keeps on its file. Of the programs that open one quotation file, on
// this computer or on others sharing its folder, only the first holds it: a .DVZ is held denying
// others to read it (their unpacking fails), a .DEV is held for writing, denying others to write
// it, so that a second program may still copy it to open it read-only. The kernel drops the lock
// with its process: a program that stopped leaves no lock behind.
namespace ForMainOnly {

// Raises the file layer's error: 70 while another program holds the file.
fs::FileLock LockQuotationFile(const QString& path, bool compressed);

// True while another program holds the quotation file (.DVZ or .DEV, told by its extension) as an
// open quotation; false when this program holds it, when it is missing or cannot be checked.
bool QuotationHeldElsewhere(const QString& path);

} // namespace ForMainOnly
