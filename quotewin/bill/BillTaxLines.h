#pragma once
#include "quotewin/shell/PosteArea.h"

#include <cstdint>

// The tax and euro lines of the bill, owned by the bill: the rows reserved for them under the
// grand total from the quotation's choice, their writing, and their dialog.
class BillTaxLines : public PosteArea {
public:
    using PosteArea::PosteArea;

    // --- The tax and euro lines (BillTaxLines.cpp)
    // The rows reserved under the grand total for the tax, euro and comment lines, from the
    // quotation's choice; shouldReindex -1 when their number changed.
    void CheckTVAAndEuro(int16_t& shouldReindex);
    // The number of tax and euro lines from the quotation's choice; justForData 0 writes them too.
    void ImplanteTVAAndEuro(int16_t justForData);
    // The tax and euro dialog, then the reindex a changed number of rows needs and the lines.
    void ShowTVAEUROForm();
};
