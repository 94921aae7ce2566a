// The quotation's names in the report books: the management names (GES_) from the management
// tables, and the file names (ENV_) from the path the user knows the quotation by.
#include "reportgen/engine/ReportGenEngine.h"

#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenState.h"

#include <array>
#include <vector>

namespace {

// Both forms are stored without the GES_ prefix, which is put in front wherever a full name is
// built.
struct ManagementName {
    const char* french;
    const char* english; // "" when the name has no other form
};

// The order is binding: DefineAll gives entry i the text in values[i], and DefineManagementNames
// fills values by these positions. Entries 0 to 11 have two forms; from 12 on the second is empty.
// Accented names make the fromUtf8 reading necessary.
const std::array<ManagementName, 17> Names = {{{"Num_Client", "Customer_Num"},
                                               {"Num_Devis", "Estimate_Num"},
                                               {"Libelle_Devis", "Estimate_Label"},
                                               {"Societe_Client", "Customer_Company"},
                                               {"Nom_Contact", "Contact_Name"},
                                               {"Tel_Client", "Tel_Customer"},
                                               {"Fax_Client", "Fax_Customer"},
                                               {"Email_Client", "Customer_email"},
                                               {"Adresse_Client", "Customer_Address"},
                                               {"ZipCode_Client", "ZipCode_Customer"},
                                               {"Ville_Client", "City_Customer"},
                                               {"Revision_Devis", "Revision_Estimate"},
                                               {"Num_Révision", ""},
                                               {"Nom_Chiffreur", ""},
                                               {"Numéro_AQ", ""},
                                               {"Nom_Chargé_affaire", ""},
                                               {"Monnaie", ""}}};

const QString Prefix = QStringLiteral("GES_");
const QString FileNameName = QStringLiteral("ENV_NomDeFichier");
const QString FilePathName = QStringLiteral("ENV_CheminDeFichier");
const QString FileNameEnglish = QStringLiteral("ENV_FileName");
const QString FilePathEnglish = QStringLiteral("ENV_FilePath");

// A text constant of a name's definition: the quotes inside are doubled, so a value holding one
// is defined too.
QString TextConstant(const QString& value) {
    // The inner quotes are doubled before the outer pair is added, or the outer pair would be
    // doubled too: a"b becomes "a""b". An empty value gives "", a valid empty text.
    QString inner = value;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// A name the book refuses is logged and passed over, so one bad definition does not stop the names
// after it.
void DefineQuietly(sheet::Workbook& book, const QString& name, const QString& definition) {
    try {
        book.DefinedNames().SetDefinedName(name, definition);
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "names: not defined" << name << e.what();
    }
}

// A null field and a field that cannot be read both give an empty text. Only basic::Error is
// caught here; another exception goes up to the caller's handler.
QString FieldText(db::Recordset& r, const QString& field) {
    try {
        const QVariant v = r.Fields(field).Value();
        return v.isNull() ? QString() : v.toString().trimmed();
    } catch (const basic::Error&) {
        return QString();
    }
}

// Numbers are padded to four digits, so 7 gives 0007, while a text that is no number, such as 12B,
// is returned trimmed as it is.
QString FourDigits(db::Recordset& r, const QString& field) {
    try {
        const QVariant v = r.Fields(field).Value();
        if (v.isNull())
            return QString();
        bool ok = false;
        const double n = v.toString().trimmed().toDouble(&ok);
        return ok ? basic::Format(n, QStringLiteral("0000")) : v.toString().trimmed();
    } catch (const basic::Error&) {
        return QString();
    }
}

// The first form is defined whatever the report language, and empty values are defined too, so a
// formula using the name finds an empty text.
void DefineAll(const std::array<QString, 17>& values, sheet::Workbook& report, sheet::Workbook& templ) {
    for (size_t i = 0; i < Names.size(); ++i) {
        const QString name = Prefix + QString::fromUtf8(Names[i].french);
        DefineQuietly(report, name, TextConstant(values[i]));
        DefineQuietly(templ, name, TextConstant(values[i]));
    }
}

// Null stands for both no database and a table that cannot be opened; callers test for it before
// reading.
db::RecordsetPtr OpenTable(db::Database* quotation, const QString& table) {
    if (!quotation)
        return nullptr;
    try {
        return quotation->OpenRecordset(table, db::dbOpenTable);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "names: no table" << table << e.what();
        return nullptr;
    }
}

} // namespace

namespace Wendrix {

QString RevisionLetters(int storedState) {
    // Shifted to count from zero: 27 gives n = 26, c = 1 and remainder 0, hence AA; 650 gives n =
    // 649, c = 24 and remainder 25, hence XZ. At 651, n reaches 650 and the letters end.
    const int n = storedState - 1;
    if (n < 0)
        return QStringLiteral("A");
    if (n >= 650)
        return QStringLiteral("CLOTURE");
    const int c = n / 26;
    const QChar b = QChar(u'A' + n % 26);
    // The first letter is taken from c - 1 because c = 0 means a single letter, so c = 1 has to
    // give A.
    return c == 0 ? QString(b) : QString(QChar(u'A' + c - 1)) + b;
}

void DefineManagementNames(db::Database* quotation, sheet::Workbook& reportBook, sheet::Workbook& templateBook) {
    // All values start empty and are filled from two tables, each under its own try, so a failure
    // in one keeps what was already read and the definitions still follow.
    std::array<QString, 17> values;
    db::RecordsetPtr quotations = OpenTable(quotation, QStringLiteral("ManagementQuotationTable"));
    try {
        // BOF and EOF together mean an empty table. Without a quotation row all the names are
        // defined empty and the version table is not read.
        if (!quotations || (quotations->BOF() && quotations->EOF_())) {
            DefineAll(values, reportBook, templateBook);
            if (quotations)
                quotations->Close();
            return;
        }
        quotations->MoveFirst();
        db::Recordset& q = *quotations;
        // Listed in the order of the first eight entries of Names, since the loop stores field i
        // in values[i].
        const char* const fields[] = {"QUO-ClientNumber", "QUO-QuotationNumber", "QUO-Title", "QUO-Company",
                                      "QUO-Contact",      "QUO-Telephone",       "QUO-Telefax", "QUO-Email"};
        for (size_t i = 0; i < 8; ++i)
            values[i] = FieldText(q, QString::fromLatin1(fields[i]));
        const QString address = FieldText(q, QStringLiteral("QUO-Address"));
        // The address field holds street, postal code and town split by bars: A|B|C gives A, B and
        // C. Without a bar the whole text is the street; a third bar stays inside the town. Only
        // the last two parts are cut to 255 characters.
        const int first = address.indexOf(QLatin1Char('|'));
        if (first < 0) {
            values[8] = address;
        } else {
            values[8] = address.left(first);
            const QString rest = address.mid(first + 1);
            const int second = rest.indexOf(QLatin1Char('|'));
            values[9] = (second < 0 ? rest : rest.left(second)).left(255);
            values[10] = second < 0 ? QString() : rest.mid(second + 1).left(255);
        }
        bool ok = false;
        // A blank or unreadable state counts as 0, which gives A.
        const int state = FieldText(q, QStringLiteral("QUO-StoredState")).toInt(&ok);
        values[11] = RevisionLetters(ok ? state : 0);
        quotations->Close();
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "names: management row:" << e.what();
    }
    db::RecordsetPtr versions = OpenTable(quotation, QStringLiteral("ManagementVersionTable"));
    try {
        if (versions && !(versions->BOF() && versions->EOF_())) {
            // The version values come from the table's last row; with no row they stay empty.
            versions->MoveLast();
            db::Recordset& v = *versions;
            values[12] = FourDigits(v, QStringLiteral("VS-VersionNumber"));
            values[13] = FieldText(v, QStringLiteral("VS-WhoQuoteString"));
            values[14] = FourDigits(v, QStringLiteral("VS-QualityNumber"));
            values[15] = FieldText(v, QStringLiteral("VS-WhoManageString"));
            values[16] = FieldText(v, QStringLiteral("VS-Currency"));
        }
        if (versions)
            versions->Close();
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "names: version row:" << e.what();
    }
    DefineAll(values, reportBook, templateBook);
}

void DefineManagementNames(ReportGenState& state) {
    // Both books must exist, as they are dereferenced here; the database may be null.
    DefineManagementNames(state.QuotationDatabase.get(), *state.Book[1], *state.Book[2]);
}

} // namespace Wendrix

namespace ReportGenNames {

void DefineFileNames(sheet::Workbook& book) {
    const QString path = QuotationDisplayPath;
    const int slash = path.lastIndexOf(QLatin1Char('\\'));
    DefineQuietly(book, FileNameName, TextConstant(path.mid(slash + 1)));
    DefineQuietly(book, FilePathName, TextConstant(path.left(slash + 1)));
}

namespace {

struct Conversion {
    QString oldName;
    QString newName;
    QString formula; // empty for the file names, which are defined again afterwards
};

// Defines the new names, replaces the old ones in the formulas of the given sheets, then deletes
// the old names that no formula uses any more.
void Convert(sheet::Workbook& book, const std::vector<Conversion>& conversions, std::initializer_list<int> sheets) {
    // The repaint setting and the active sheet are changed during the work and put back at the
    // end.
    const bool repaint = book.RepaintOn();
    const int active = book.Sheet();
    book.SetRepaint(false);
    for (const int sheet : sheets) {
        if (sheet > book.NumSheets())
            continue;
        // An exception ends the work on this sheet only; the next sheet is still converted.
        try {
            book.SetSheet(sheet);
            for (const Conversion& c : conversions) {
                if (c.oldName.isEmpty())
                    continue;
                // The new name is defined before the formulas are rewritten, so that they never
                // point to a name that does not exist yet.
                if (!c.formula.isEmpty())
                    DefineQuietly(book, c.newName, c.formula);
                const int lastRow = book.LastUsedRow(sheet);
                const int lastCol = book.LastUsedColumn(sheet);
                if (lastRow > 0 && lastCol > 0)
                    book.Ranges().ReplaceInRange(sheet, sheet::Range{1, 1, lastRow, lastCol}, c.oldName,
                                                 c.newName);
            }
        } catch (const std::exception& e) {
            qCDebug(lcReportgen) << "names: sheet" << sheet << "not converted:" << e.what();
        }
    }
    // Deletion waits until all the sheets are rewritten. A pair differing only in case is one name
    // to the book, so deleting the old form would remove the new one as well.
    for (const Conversion& c : conversions) {
        if (c.oldName.isEmpty() || c.oldName.compare(c.newName, Qt::CaseInsensitive) == 0)
            continue;
        try {
            // The conversions are read from the template, so the report book may not hold the old
            // name.
            if (book.DefinedNames().HasName(c.oldName))
                book.DefinedNames().DeleteDefinedName(c.oldName);
        } catch (const std::exception& e) {
            qCDebug(lcReportgen) << "names: kept" << c.oldName << e.what();
        }
    }
    // A failure here is swallowed so that the repaint setting is still restored below.
    try {
        book.SetSheet(active);
    } catch (const std::exception&) {
    }
    book.SetRepaint(repaint);
}

} // namespace

void DefineQuotationNames(db::Database* quotation, sheet::Workbook& reportBook, sheet::Workbook& templateBook) {
    // From the last position down: deleting a name moves the later ones to lower positions.
    for (int i = templateBook.DefinedNames().NameCount(); i >= 1; --i) {
        // Names whose deletion raises stay in the template, and the scan below picks its
        // conversions from those and the file names.
        try {
            templateBook.DefinedNames().DeleteDefinedName(templateBook.DefinedNames().NameAt(i));
        } catch (const std::exception& e) {
            qCDebug(lcReportgen) << "names: a template name stays:" << e.what();
        }
    }
    DefineFileNames(reportBook);
    DefineFileNames(templateBook);
    const bool english = ReportLanguage == 1;
    // For another language the conversion list stays empty, but the file and management names are
    // still defined.
    const bool known = ReportLanguage == 0 || ReportLanguage == 1;
    std::vector<Conversion> conversions;
    if (known) {
        for (int i = 1; i <= templateBook.DefinedNames().NameCount() && conversions.size() < 500; ++i) {
            const QString name = templateBook.DefinedNames().NameAt(i);
            const auto is = [&name](const QString& form) { return name.compare(form, Qt::CaseInsensitive) == 0; };
            // Either form is accepted, so a template written in the other language is converted
            // and one already in the report language maps to itself.
            if (is(FileNameName) || is(FileNameEnglish)) {
                conversions.push_back({name, english ? FileNameEnglish : FileNameName, QString()});
                continue;
            }
            if (is(FilePathName) || is(FilePathEnglish)) {
                conversions.push_back({name, english ? FilePathEnglish : FilePathName, QString()});
                continue;
            }
            // Stops at 11 because later entries have no second form: their empty text would make
            // the bare prefix GES_ match as a name.
            for (size_t k = 0; k <= 11; ++k) {
                const QString french = Prefix + QString::fromUtf8(Names[k].french);
                const QString other = Prefix + QString::fromUtf8(Names[k].english);
                if (is(french) || is(other)) {
                    QString formula;
                    try {
                        // The old definition is carried to the new name; if it cannot be read, the
                        // formula stays empty and Convert defines nothing for it.
                        formula = templateBook.DefinedNames().DefinedName(name);
                    } catch (const std::exception&) {
                    }
                    conversions.push_back({name, english ? other : french, formula});
                    break;
                }
            }
        }
    }
    // File-name triples carry no definition: those names are defined again below.
    for (Conversion& c : conversions)
        if (c.formula.isEmpty())
            c.oldName = c.oldName.compare(c.newName, Qt::CaseInsensitive) == 0 ? QString() : c.oldName;
    Convert(templateBook, conversions, {1, 3, 4});
    // Needed again because Convert may have just deleted these names as old forms.
    DefineFileNames(templateBook);
    Convert(reportBook, conversions, {1});
    DefineFileNames(reportBook);
    // Runs last so that the quotation's values replace definitions carried over by the conversion
    // and bring back first forms it deleted.
    Wendrix::DefineManagementNames(quotation, reportBook, templateBook);
}

} // namespace ReportGenNames
