#pragma once
#include "platform/fs/FileLock.h"

#include <QString>
#include <optional>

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

// Who holds a quotation file, as the holder recorded it beside the file.
struct QuotationHolder {
    QString user;
    QString machine;
};

// The lock of an open quotation with the record that names its holder: ".<file name>.zxl" beside
// the file, with the user and the computer as the database lock files name them. The record is
// only read while the file is held, so one that a stopped program left says nothing wrong; it
// goes with the lock.
class QuotationFileHold {
public:
    QuotationFileHold() = default;
    QuotationFileHold(QuotationFileHold&&) noexcept = default;
    QuotationFileHold& operator=(QuotationFileHold&& other) noexcept;
    QuotationFileHold(const QuotationFileHold&) = delete;
    QuotationFileHold& operator=(const QuotationFileHold&) = delete;
    ~QuotationFileHold();

    // LockQuotationFile, then the record (a record that cannot be written is only logged).
    static QuotationFileHold Take(const QString& path, bool compressed);
    bool IsHeld() const { return lock_.IsHeld(); }
    void Release();

private:
    fs::FileLock lock_;
    QString record_; // native path of the record this hold wrote
};

// The holder recorded for a quotation file that another program holds; nothing when the file is
// not held elsewhere or its holder left no readable record.
std::optional<QuotationHolder> QuotationHolderOf(const QString& path);

} // namespace ForMainOnly
