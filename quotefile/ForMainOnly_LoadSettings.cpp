/*
 * Loads the settings of the current quotation from its database file into the window and the slot.
 * LoadQuotationSettings reads the numeric options, then the text options, adds tables and fields
 * that an older file lacks, and reads the column sets last. The option rows are driven by a
 * catalogue, which names each row's target, its fallback and its correction. Column sets that
 * cannot be read are noted in Marks during the load and rebuilt from defaults at the end, after
 * which the build-up set becomes the set in use. The options must come before the columns, because
 * a missing option row can already mark a set.
 */
#include "quotefile/ForMainOnly_LoadSettings.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DbError.h"
#include "platform/db/TableLayout.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_ColumnSets.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/Log.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/QuotationSettings.h"

#include <algorithm>

namespace ForMainOnly {

namespace {

using namespace QuotationOptionCatalogue;
using Localize::KeepLiteral;
using Localize::TranslateText;
using QuotationSettings::Targets;

const QString CRLF = QStringLiteral("\r\n");
constexpr int kSetSize = 96;
constexpr int kNomenclatureFirst = 100;
// Columns below this take their captions from the catalogue; from here on, and for the user's
// field, the caption is stored in the file.
constexpr int kFixedColumns = 36;
constexpr int kUserField = 21;
constexpr int kAttributeRows = 10;
// The bit of EnvirWord that turns on rounding in the build-up sheets.
constexpr int16_t kRoundingBit = 8192;

QString L(const char* text) {
    return KeepLiteral(QString::fromLatin1(text));
}
// Read as UTF-8 because the visible texts carry accents; the labels given to L are plain ASCII.
QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}

// The two column sets that the end of the load may have to rebuild from the catalogue.
struct Marks {
    // A mark is only ever set during a load, not cleared, so one failure is enough to rebuild the
    // whole set.
    bool minute = false;
    bool nomenclature = false;
};

// Closes the settings' own connection on every way out.
struct OpenFile {
    db::DatabasePtr d;
    // On the normal path the loader has closed and released the file already and nothing happens
    // here. Errors are caught because a destructor must not throw, least of all while another
    // error is on its way.
    ~OpenFile() {
        if (!d)
            return;
        try {
            d->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "quotation settings: closing failed:" << e.what();
        }
    }
};

// A notice in the main window's first status panel while an older file is brought up to date;
// the panel's text and its clearing timer come back on every way out.
class StatusNotice {
public:
    explicit StatusNotice(const QString& text) : main_(core::MainWindow()) {
        if (main_) {
            // The timer is stopped first, or it could clear the notice while the update is still
            // running.
            main_->SetTimer1Enabled(false);
            kept_ = main_->StatusText(1);
            main_->SetStatusText(1, text);
        }
        ui::DoEvents();
    }
    ~StatusNotice() {
        if (main_)
            main_->SetStatusText(1, kept_);
        ui::DoEvents();
        // Restarted only after the old text is back.
        if (main_)
            main_->SetTimer1Enabled(true);
    }
    // A copy would put back the text and restart the timer a second time.
    StatusNotice(const StatusNotice&) = delete;
    StatusNotice& operator=(const StatusNotice&) = delete;

private:
    core::MainWindowLink* main_;
    QString kept_;
};

// The rows of one option table, each found by an exact seek on its label.
class OptionRows {
public:
    // The recordset may be null; each label then counts as missing.
    OptionRows(db::RecordsetPtr rs, QString valueField)
        : rs_(std::move(rs)), valueField_(std::move(valueField)) {}

    // The stored value (Null included); nothing when there is no row or it cannot be read.
    std::optional<QVariant> Stored(const QString& label) const {
        // Callers must tell a row that holds Null from a row that is not there: the first gives a
        // null QVariant, the second nothing.
        if (!rs_)
            return std::nullopt;
        try {
            rs_->Seek(QStringLiteral("="), label);
            if (rs_->NoMatch())
                return std::nullopt;
            return rs_->Fields(valueField_).Value();
        } catch (const basic::Error&) {
            return std::nullopt;
        }
    }
    const db::RecordsetPtr& Recordset() const { return rs_; }

private:
    db::RecordsetPtr rs_;
    QString valueField_;
};

// Seek needs a table-type recordset with its index chosen, so both are set here before a row is
// looked up.
db::RecordsetPtr OpenIndexed(db::Database& d, const char* table, const char* index) {
    auto rs = d.OpenRecordset(L(table), db::dbOpenTable);
    rs->SetIndex(L(index));
    return rs;
}

void CloseQuietly(const db::RecordsetPtr& rs) {
    if (!rs)
        return;
    try {
        rs->Close();
    } catch (const basic::Error&) {
    }
}

void ShowExtensionFailure() {
    ui::MsgBox(T("Impossible d'ajouter les champs étendus au devis !") + CRLF +
                   T("Vérifiez la place disponible sur le disque."),
               ui::vbExclamation, QString());
}

bool Is(const OptionEntry& e, const char* label) {
    return e.label == L(label);
}

// One catalogue row (every member of a family): the row's preparation, its value converted to
// the row's kind and stored in its target, what a missing row does, and the row's own correction.
void LoadEntry(const OptionEntry& e, const OptionRows& rows, const Targets& targets, Marks& marks) {
    // A family entry has several labels, and k ties each label to its own member of the target.
    const QStringList labels = Labels(e);
    for (int k = 0; k < labels.size(); ++k) {
        // The fallback goes in before the row is read, so a missing or unreadable row leaves it in
        // place and a good one replaces it.
        if (e.whenMissing == WhenMissing::SetFallback)
            QuotationSettings::SetTargetValue(e, k, targets, e.fallback);
        if (e.emptiedFirst)
            QuotationSettings::SetTargetValue(e, k, targets, QString());
        const auto stored = rows.Stored(labels[k]);
        // A row that is there but does not convert to the entry's kind is treated like a missing
        // one. For a LayoutReset entry that marks a column set for rebuilding: the build-up set
        // when the target's name starts with "Minute", the nomenclature set otherwise.
        const auto value = stored ? Convert(e.kind, *stored) : std::nullopt;
        if (value) {
            QVariant v = *value;
            if (e.kind == OptionKind::Text) {
                QString t = v.toString();
                if (e.trimmed)
                    t = t.trimmed();
                if (e.properCase)
                    t = basic::ProperCase(t);
                v = t;
            }
            QuotationSettings::SetTargetValue(e, k, targets, v);
        } else if (e.whenMissing == WhenMissing::LayoutReset) {
            (e.target.startsWith(L("Minute")) ? marks.minute : marks.nomenclature) = true;
        }
        // The correction works on what the target holds now, so it covers a fallback as well as a
        // stored value. Entries of the Rule kind are left as loaded here.
        if (e.correction != Correction::None && e.correction != Correction::Rule)
            QuotationSettings::SetTargetValue(e, k, targets,
                                              Correct(e, QuotationSettings::TargetValue(e, k, targets)));
    }
}

// The order is part of the result: the loaders act right after certain rows, and rows that come
// later override what those steps set. The stable sort keeps catalogue order between equal
// numbers.
std::vector<const OptionEntry*> LoadOrder(bool textRows) {
    std::vector<const OptionEntry*> order;
    for (const auto& e : Entries())
        if (e.number > 0 && e.readByLoad && e.textTable == textRows && QuotationSettings::HasTarget(e))
            order.push_back(&e);
    std::stable_sort(order.begin(), order.end(),
                     [](const OptionEntry* a, const OptionEntry* b) { return a->number < b->number; });
    return order;
}

// Sets the mark that an orderly close puts back to 0. It is written after the numeric rows have
// been read, so the load still sees the value the file arrived with. A file without the row gets
// none.
void MarkFileOpen(const OptionRows& rows) {
    const db::RecordsetPtr& rs = rows.Recordset();
    try {
        rs->Seek(QStringLiteral("="), L("Error_In_File"));
        if (rs->NoMatch())
            return;
        rs->Edit();
        rs->Fields(L("OptionValue")) = -1.0;
        rs->Update();
    } catch (const basic::Error& e) {
        // A read-only copy keeps its mark as it was; nothing else depends on it here.
        try {
            // A failed Update can leave the edit open; it is cancelled so that the recordset can
            // be closed.
            if (rs->EditMode() != db::dbEditNone)
                rs->CancelUpdate();
        } catch (const basic::Error&) {
        }
        qCWarning(lcQuotefile) << "quotation settings: open mark not written:" << e.what();
    }
}

void LoadNumericRows(db::Database& d, const Targets& targets, Marks& marks) {
    QuotationParameters& p = targets.window.Parameters();
    // An error here reaches LoadQuotationSettings and fails the load, whereas a missing text table
    // is tolerated.
    OptionRows rows(OpenIndexed(d, "OptionsTable", "OptionIndex"), L("OptionValue"));
    for (const OptionEntry* e : LoadOrder(false)) {
        LoadEntry(*e, rows, targets, marks);
        // Rounding in the build-up sheets decides the rounding rows' starting point; a stored
        // row still overrides it.
        if (Is(*e, "Envir_Word")) {
            // For example, 8193 & 8192 is 8192, so the bit is on and ArrondiWord starts at 1; 4097
            // & 8192 is 0, so the shared rounding is turned off.
            if (p.EnvirWord & kRoundingBit)
                p.ArrondiWord = 1;
            else
                p.SharedRoundedMinute = 0;
        }
    }
    // Said again after the loop because later rows may have stored other values: with the bit off,
    // the defaults win over the file.
    if (!(p.EnvirWord & kRoundingBit)) {
        p.RoundedQtyInMinute = 6;
        p.SharedRoundedMinute = 0;
    }
    MarkFileOpen(rows);
    CloseQuietly(rows.Recordset());
}

void ApplyCurrencyCode(QuotationParameters& p) {
    // Padding, cutting to three and trimming bring a free entry to a code: "Euro" becomes "EUR",
    // "ff" becomes "FF" and then "FRF", and an empty text becomes "EUR".
    QString code = (p.MasterMoney + QStringLiteral("   ")).left(3).toUpper().trimmed();
    if (code.isEmpty() || code == QStringLiteral("€"))
        code = L("EUR");
    else if (code == L("FF") || code == L("FFR"))
        code = L("FRF");
    p.MasterMoney = code;
}

// For francs and euros the words come from the program, in its own language, and replace those
// read from the file. Another currency keeps its stored words.
void ApplyCurrencyWords(QuotationParameters& p) {
    const QString code = p.MasterMoney.toUpper();
    if (code == L("FRF") || code == L("FF") || code == L("FFR")) {
        p.SingleCur = T("Franc");
        p.MultipleCur = T("Francs");
        p.SingleCent = T("centime");
        p.MultipleCent = T("centimes");
    } else if (code == L("EUR") || code == L("EURO") || code == QStringLiteral("€")) {
        p.SingleCur = T("euro");
        p.MultipleCur = T("euros");
        p.SingleCent = T("cent");
        p.MultipleCent = T("cents");
    }
}

// Exact names are expected, as the file stores them. For English the label is the translated one,
// for the two others it is the untranslated one; any other language, or none, returns without a
// message and without asking for a reindex.
void ApplyLanguageOfLastSave(const OptionRows& rows, QuotationParameters& p) {
    const auto stored = rows.Stored(L("Last_Language_Used"));
    if (!stored || stored->isNull())
        return;
    const QString language = stored->toString().trimmed();
    const QString label = QStringLiteral("OPTIONS & VARIANTES");
    if (language == QStringLiteral("English"))
        p.TheTempOptAndVarForReindex = Localize::CvMultiLang(label, L("EN"));
    else if (language == QStringLiteral("Deutch") || language == QStringLiteral("Español"))
        p.TheTempOptAndVarForReindex = label;
    else
        return;
    ui::MsgBox(T("Ce devis a été enregistré sur une version dotée d'une langue différente (") + language +
                   QStringLiteral(")") + CRLF + CRLF +
                   T("Il sera réindexé pour s'adapter automatiquement au changement de langue !"),
               ui::vbInformation, T("LANGUE D'ORIGINE DIFFERENTE"));
    p.MustChangeTheLang = true;
}

void LoadTextRows(db::Database& d, const Targets& targets, Marks& marks) {
    QuotationParameters& p = targets.window.Parameters();
    // Stays null when the table cannot be opened; OptionRows then reports each row as missing and
    // the fallbacks apply.
    db::RecordsetPtr rs;
    try {
        rs = OpenIndexed(d, "OptionsTextTable", "OptionTextIndex");
    } catch (const basic::Error& e) {
        // Without the table every text row counts as missing.
        qCWarning(lcQuotefile) << "quotation settings: no text options:" << e.what();
    }
    OptionRows rows(rs, L("OptionTextValue"));
    for (const OptionEntry* e : LoadOrder(true)) {
        LoadEntry(*e, rows, targets, marks);
        // These steps wait for their own row: the code is normalised as soon as it is read, the
        // currency words are replaced once the last one named here is in, and the bookmark box is
        // filled after its option is set.
        if (Is(*e, "MasterMoneyIn"))
            ApplyCurrencyCode(p);
        else if (Is(*e, "Multiple_Cent"))
            ApplyCurrencyWords(p);
        else if (e->target == L("Poste.WriteSignetsDeCetteForme"))
            targets.window.FillTheBookmarkBox();
    }
    // Needs the recordset still open, so it comes before the close.
    ApplyLanguageOfLastSave(rows, p);
    CloseQuietly(rs);

    // A stored name may be blank, and a fallback cannot catch that, since the row does exist.
    for (QString& name : targets.slot.SharedFontLevelNames)
        if (name.trimmed().isEmpty())
            name = QStringLiteral("Arial");
    // Last resort for a currency the program has no words for: with code "USD" and no stored
    // words, singular and plural both become "USD", and the cents become "centime" and "centimes".
    if (p.SingleCur.isEmpty())
        p.SingleCur = p.MasterMoney.trimmed();
    if (p.MultipleCur.isEmpty())
        p.MultipleCur = p.MasterMoney.trimmed();
    if (p.SingleCent.isEmpty())
        p.SingleCent = T("centime");
    if (p.MultipleCent.isEmpty())
        p.MultipleCent = T("centimes");
}

// Files older than the management functions gain their two tables, exactly as a new file has
// them; a table that is already there is left alone.
void AddManagementTables(db::Database& d, QuotationSettingsLink& window) {
    const QString names[] = {L("ManagementQuotationTable"), L("ManagementVersionTable")};
    if (d.TableExists(names[0]) && d.TableExists(names[1]))
        return;
    StatusNotice notice(T("Ajout des fonctions de gestion..."));
    // Tested table by table, because a file may hold one of the two. Both names must be known to
    // QuotationSchema, whose result is used without a test.
    for (const QString& name : names)
        if (!d.TableExists(name))
            db::CreateTableFromLayout(d, *QuotationSchema::FindTable(name));
    // The file has changed since its last save, and the window must know it.
    window.SetNeedToSave();
}

// The default is an expression, not a value: "\"\"" stands for an empty text, so that field must
// also allow zero length. Fields are not required, because the rows already in the table have no
// value for them.
db::Field NewField(const char* name, int16_t type, const char* defaultValue, bool zeroLength = false) {
    db::Field f(L(name), type);
    f.SetRequired(false);
    f.SetAllowZeroLength(zeroLength);
    f.SetDefaultValue(QString::fromLatin1(defaultValue));
    return f;
}

// The task fields added by later versions, each group when the table is shorter than the
// version that brought it. A field that is already there is not added twice.
void AddTaskFields(db::Database& d) {
    struct Addition {
        int below;
        const char* status;
        std::vector<db::Field> fields;
    };
    // The sharing group has six fields: the owner and the quantities numbered 1 to 5.
    std::vector<db::Field> sharing{NewField("TheTaskOwner", db::dbText, "\"\"", true)};
    for (int k = 1; k <= 5; ++k)
        sharing.push_back(
            NewField(QStringLiteral("TheAlternateQty%1").arg(k).toLatin1().constData(), db::dbDouble, "0"));
    const Addition additions[] = {
        {228, "Ajout du champ d'options à l'arborecence...", {NewField("WPRIsAnOption", db::dbInteger, "0")}},
        {229,
         "Ajout du champ de prix forcés pour les minutes...",
         {NewField("WPRPVFromMinute", db::dbDouble, "0")}},
        {247, "Ajout du champ de partage des devis...", sharing},
    };
    const QString table = L("WordProc");
    auto td = d.TableDefs()[table];
    for (const Addition& a : additions) {
        // The field count stands for the file's age. A table of 228 fields skips the first group,
        // since 228 is not below 228, then gets the forced price field and the sharing fields.
        if (td->Fields().Count() >= a.below)
            continue;
        // Lives for one pass of the loop, so each group shows its own text and the panel is
        // restored before the next.
        StatusNotice notice(T(a.status));
        for (const db::Field& f : a.fields)
            if (!d.FieldExists(table, f.Name()))
                td->Fields().Append(f);
    }
}

// Runs one read of the column tables; a failure of any kind marks the build-up set.
template <class F> void Try(Marks& marks, F&& read) {
    // A failed read leaves its target as it was and lets the following reads go on; the mark makes
    // the end of the load replace the build-up set.
    try {
        read();
    } catch (const basic::Error&) {
        marks.minute = true;
    }
}

int16_t Int16Of(const db::Field& f) {
    return int16_t(f.asInt());
}

// The key in the table equals the index in the slot: 0 to 95 for the build-up set, 100 to 195 for
// the nomenclature. A missing row ends the read, since the set will be rebuilt anyway; a failed
// seek only skips its row.
void ReadColumnSet(db::Recordset& defs, QuotationSlot& s, int first, Marks& marks) {
    const bool nomenclature = first == kNomenclatureFirst;
    for (int n = first; n < first + kSetSize; ++n) {
        bool found = false;
        try {
            defs.Seek(QStringLiteral("="), n);
            found = !defs.NoMatch();
        } catch (const basic::Error&) {
            marks.minute = true;
            continue;
        }
        if (!found) {
            (nomenclature ? marks.nomenclature : marks.minute) = true;
            return;
        }
        ColumnDefinition& c = s.StoredColumnSets[size_t(n)];
        const int f = n - first;
        // Other captions are not read, because RenewFixedCaptions takes them from the catalogue.
        if (f >= kFixedColumns || f == kUserField)
            Try(marks, [&] {
                const db::Field& v = defs.Fields(L("ShownFieldName"));
                if (!v.IsNull())
                    c.name = v.asText();
            });
        Try(marks, [&] { c.position = Int16Of(defs.Fields(L("PositionOfField"))); });
        Try(marks, [&] { c.formula = defs.Fields(L("ColumnFormula")).asText(); });
        Try(marks, [&] {
            const db::Field& v = defs.Fields(L("NumberFormat"));
            if (!v.IsNull())
                c.numberFormat = v.asText();
        });
        Try(marks, [&] { c.alignment = Int16Of(defs.Fields(L("HAlign"))); });
        Try(marks, [&] { c.width = defs.Fields(L("Width")).asInt(); });
        Try(marks, [&] { c.backColor = defs.Fields(L("BackColor")).asInt(); });
        // The first ten build-up rows also carry the placement values: KIND goes to row 0 of
        // ColumnPlacement and LOCATION to row 1.
        if (!nomenclature && n < kAttributeRows) {
            Try(marks, [&] { s.ColumnPlacement[0][size_t(n)] = Int16Of(defs.Fields(L("FOMOInColKIND"))); });
            Try(marks,
                [&] { s.ColumnPlacement[1][size_t(n)] = Int16Of(defs.Fields(L("FOMOInColLOCATION"))); });
        }
    }
}

void ReadAttributeRows(db::Database& d, QuotationSlot& s, Marks& marks) {
    db::RecordsetPtr rs;
    try {
        rs = OpenIndexed(d, "MinColsAttribs", "AttribsColIndex");
        rs->MoveFirst();
    } catch (const basic::Error&) {
        marks.minute = true;
        // The table may have opened before the error came, so it is closed here too.
        CloseQuietly(rs);
        return;
    }
    for (int r = 0; r < kAttributeRows; ++r) {
        bool found = false;
        try {
            rs->Seek(QStringLiteral("="), r);
            found = !rs->NoMatch();
        } catch (const basic::Error&) {
            marks.minute = true;
            continue;
        }
        if (!found) {
            marks.minute = true;
            break;
        }
        for (int k = 0; k < 4; ++k) {
            // Field names count from 1 and the arrays from 0: k = 0 reads "The1ColNFormat", k = 3
            // reads "The4ColColor". The slot's arrays are indexed by column first, then by row.
            const QString n = QString::number(k + 1);
            Try(marks, [&] {
                const db::Field& v = rs->Fields(L("The") + n + L("ColNFormat"));
                if (!v.IsNull())
                    s.RowColumnFormats[size_t(k)][size_t(r)] = v.asText();
            });
            Try(marks, [&] {
                s.RowColumnWidths[size_t(k)][size_t(r)] = Int16Of(rs->Fields(L("The") + n + L("ColWidth")));
            });
            Try(marks, [&] {
                s.RowColumnColors[size_t(k)][size_t(r)] = rs->Fields(L("The") + n + L("ColColor")).asInt();
            });
        }
    }
    CloseQuietly(rs);
}

void ReadColumnTables(db::Database& d, QuotationSlot& s, Marks& marks) {
    // Remembered now because the reads below may set the mark themselves. Only a mark left by the
    // option rows skips the build-up tables.
    const bool minuteMarkedBefore = marks.minute;
    // A file saved without its build-up display rows still has its nomenclature set read: the slot
    // may hold the columns of the quotation it served before.
    if (minuteMarkedBefore && marks.nomenclature)
        return;
    db::RecordsetPtr defs;
    try {
        defs = OpenIndexed(d, "MinColsDefinition", "MinColIndex");
        defs->MoveFirst();
    } catch (const basic::Error&) {
        // Neither set can be read, so neither may keep what the slot held.
        marks.minute = marks.nomenclature = true;
        CloseQuietly(defs);
        return;
    }
    if (!minuteMarkedBefore)
        ReadColumnSet(*defs, s, 0, marks);
    ReadColumnSet(*defs, s, kNomenclatureFirst, marks);
    CloseQuietly(defs);
    if (!minuteMarkedBefore)
        ReadAttributeRows(d, s, marks);
}

// Gives the fixed columns the catalogue's captions, since the file's are not read and the slot may
// still hold those of another quotation. A marked set is left out, as its reset writes the
// captions itself.
void RenewFixedCaptions(QuotationSlot& s, const Marks& marks) {
    for (int f = 0; f < kFixedColumns; ++f) {
        if (f == kUserField)
            continue;
        if (!marks.minute)
            s.StoredColumnSets[size_t(f)].name = MinuteFieldCatalogue[size_t(f)].Caption;
        if (!marks.nomenclature)
            s.StoredColumnSets[size_t(kNomenclatureFirst + f)].name = MinuteFieldCatalogue[size_t(f)].Caption;
    }
}

} // namespace

// Fails when there is no window, when the file or its numeric options cannot be opened, or when an
// older file cannot be extended. Trouble with text options or columns does not fail the load;
// defaults take their place.
void LoadQuotationSettings(bool& failed) {
    failed = false;
    const int16_t slot = CurrentQuotationSlot;
    QuotationSettingsLink* window = CurrentQuotationSettings();
    if (!window) {
        failed = true;
        return;
    }
    QuotationSlot& s = Slot(slot);
    const Targets targets{*window, s};

    // Set before any row is read, so that stored options override them and nothing of the slot's
    // former quotation remains.
    s.CurrentExtendColors = s.MinuteExtendColors = s.NomenclatureExtendColors =
        QuotationSettings::DefaultExtendColor;
    s.CurrentFontNames = s.MinuteFontNames = s.NomenclatureFontNames = QStringLiteral("Arial");
    s.CurrentFontSizes = s.MinuteFontSizes = s.NomenclatureFontSizes = 8;

    Marks marks;
    // Declared outside the try block so that the early returns below close the connection too.
    OpenFile file;
    const QString path = s.QuotationFilePaths;
    try {
        db::WorkspacePtr ws = TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
        file.d = ws->OpenDatabase(path, false, false);
        LoadNumericRows(*file.d, targets, marks);
    } catch (const basic::Error& e) {
        ShowOpenError(path, e);
        failed = true;
        return;
    }
    LoadTextRows(*file.d, targets, marks);

    // An older file is extended before its columns are read. If that fails, the user is told and
    // the load stops with the options already in place.
    try {
        AddManagementTables(*file.d, *window);
        AddTaskFields(*file.d);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "quotation settings: file not brought up to date:" << e.what();
        ShowExtensionFailure();
        failed = true;
        return;
    }

    ReadColumnTables(*file.d, s, marks);
    RenewFixedCaptions(s, marks);
    file.d->Close();
    file.d.reset();

    // The resets work on the slot alone, so the file is closed by now. They replace a marked set
    // as a whole, including the parts that were read.
    if (marks.minute)
        ResetMinuteColumns();
    if (marks.nomenclature)
        ResetNomenclatureColumns();
    // Comes last because the set in use is a copy: made earlier, it would miss the resets. It
    // brings along the colour, font and size of the build-up set.
    CopyColumnSettings(L("MINUTETOCURRENT"));
}

} // namespace ForMainOnly
