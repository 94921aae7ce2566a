#pragma once
#include "platform/db/DBEngine.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <optional>
#include <span>

// The management names of a quotation: its client, number, title, contact, address, revision,
// estimator, quality number, project manager and currency, published as defined names "GES_..."
// so that the formulas of its workbooks can show them.
namespace Wendrix {

inline constexpr int kManagementNameCount = 17;
using ManagementValues = std::array<QString, kManagementNameCount>;

// The seventeen names, "GES_" included, in the order they are defined.
const std::array<QString, kManagementNameCount>& ManagementNames();

// The values of the seventeen names read from a quotation database: the first row of its
// ManagementQuotationTable and the last row of its ManagementVersionTable. A missing table, row
// or field leaves its values empty; nothing here fails.
ManagementValues ReadManagementValues(db::Database& quotation);

// The three parts of a stored address "street|postal code|town", each trimmed.
std::array<QString, 3> SplitManagementAddress(const QString& address);
// The revision letters of a stored state: 1 "A" ... 26 "Z", 27 "AA" ... 650 "XZ", beyond
// "CLOTURE"; 0, below or a text that is no number give "A".
QString RevisionLetters(const QVariant& storedState);

// The named fields of one management row: the first row of ManagementQuotationTable, or the last
// of ManagementVersionTable (the latest revision) when `last`. A field that cannot be read is
// null; empty when the table or its row is missing. Nothing here fails.
std::optional<QVariantMap> ReadManagementRow(db::Database& quotation, const char* table, bool last,
                                             std::span<const char* const> fields);

// Where DefineManagementNames publishes the names: the current quotation's connection and the
// workbooks that receive them. Each program supplies its own: the editor the environment workbook
// of the current quotation window, the report generator its report and template books.
class ManagementNamesTarget {
public:
    virtual ~ManagementNamesTarget() = default;
    // May be null or closed: the names are then defined empty.
    virtual db::DatabasePtr ManagementConnection() = 0;
    // Defines the name with the value as a text constant; raises when a workbook refuses it.
    virtual void DefineManagementName(const QString& name, const QString& value) = 0;
};

// The target of the current quotation, nullptr when there is none. A plain pointer, so that the
// program may set it while its libraries initialise.
inline ManagementNamesTarget* (*CurrentManagementNamesTarget)() = nullptr;

// Defines the seventeen names for the current quotation from its management tables; without
// management data they are all defined as empty texts. Never fails and never shows a message:
// a name that the workbook refuses is left out and the others are still defined.
void DefineManagementNames();

} // namespace Wendrix
