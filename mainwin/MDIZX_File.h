#pragma once

// The file routines of the main window that are no members of it (MDIZX_File.cpp also holds the
// window's file commands, declared with the window in MDIZX.h).
namespace ForMainOnly {
// The tool "ID_KillDvOrBs": deletes a quotation or base file chosen in the open dialog.
void DeleteQuotationOrBaseFile();
} // namespace ForMainOnly
