#pragma once
#include "core/ForMainOnly_PriceMarks.h"

// The settings load of a quotation: its option rows into the window and the slot, and its stored
// column sets. The parameters it fills and the catalogue it walks are in QuotationSettings.h.
namespace ForMainOnly {

// Loads the options of the current slot's working copy into its window and the slot's arrays,
// marks the copy as open, brings an older file's tables up to date and reads the stored column
// sets. `failed` is true only when the file or its numeric options cannot be opened, or when the
// file cannot be brought up to date; the caller then frees the slot.
void LoadQuotationSettings(bool& failed);

} // namespace ForMainOnly
