#pragma once
// A report sheet as the pagination leaves it, for the benchmarks of the report's outputs: pages of
// 52 rows (reference, designation, unit and five amounts) each closed by the separator row but the
// last, the designation column framed, narrow margins. Built once per page count.
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"

#include <QString>
#include <map>
#include <memory>

namespace benchsupport {

struct PagedReport {
    static constexpr int kRowsPerPage = 52; // and the separator
    static constexpr int kColumns = 8;
    static constexpr int kRowHeight = 280;
    static constexpr int kColumnWidth = 1300;

    static std::unique_ptr<sheet::Workbook> Make(int pages) {
        auto book = std::make_unique<sheet::Workbook>();
        int r = 1;
        for (int p = 1; p <= pages; ++p) {
            for (int l = 1; l <= kRowsPerPage; ++l, ++r) {
                book->SetTextSRC(1, r, 2, QStringLiteral("Fourniture et pose n° %1").arg(r));
                book->SetTextSRC(1, r, 3, QStringLiteral("m²"));
                for (int c = 4; c <= kColumns; ++c)
                    book->SetNumberSRC(1, r, c, r * 1.25 + c);
            }
            if (p < pages) {
                book->SetTextSRC(1, r, 1, QStringLiteral("  "));
                ++r;
            }
        }
        book->Layout().SetRowHeight(1, r, kRowHeight, 1);
        book->Layout().SetColWidthTwips(1, kColumns, kColumnWidth, 1);
        book->Layout().SetColWidthTwips(2, 2, 4000, 1);
        book->Selections().SetSelection(1, 2, r, 2, 1);
        sheet::BorderChange frame;
        frame.left = frame.right = 1;
        book->Formats().SetBorders(frame);
        book->Selections().SetSelection(1, 1, 1, 1, 1);
        sheet::PageSetup page = book->Print().Page(1);
        page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 0.4;
        book->Print().SetPageSetup(page, 1);
        return book;
    }

    // The report of that many pages, made at the first call.
    static const sheet::Workbook& Of(int pages) {
        static std::map<int, std::unique_ptr<sheet::Workbook>> books;
        auto& b = books[pages];
        if (!b)
            b = Make(pages);
        return *b;
    }
};

} // namespace benchsupport
