#pragma once

// The settings pass of a save: the window's parameters and the slot's arrays back into the
// quotation's option rows and column tables.
namespace ForMainOnly {

// Writes the settings of the current slot into its window's connection (the settings pass of a
// save); withTaskTree also stores whether each task node is expanded. Creates the column tables
// and the text-option table when missing. A password that the window holds in clear is replaced
// there by its protected form, as the file holds it. Raises basic::Error when the numeric options cannot be
// opened or a missing table cannot be created: the save has then failed.
void WriteQuotationSettings(bool withTaskTree);

} // namespace ForMainOnly
