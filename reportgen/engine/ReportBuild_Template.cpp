// The column head of the report template (rows 1 to 6 of template sheet 1), the special columns
// 10 to 50 of the bill report and the readers of the profile's parameter cells.
#include "reportgen/engine/ReportBuild.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportWindowLink.h"

#include <cmath>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

constexpr int32_t kHeadColour = 12640511; // RGB 255, 224, 192
constexpr int32_t kGrey = 12632256;       // RGB 192, 192, 192
constexpr int32_t kWhite = 0xFFFFFF;

const QStringList& StandardCaptions() {
    static const QStringList captions{
        QStringLiteral("N° poste"),          QStringLiteral("Libellé"),
        QStringLiteral("Unité"),             QStringLiteral("Quantité"),
        QStringLiteral("Déboursé unitaire"), QStringLiteral("Déboursé total"),
        QStringLiteral("Incidence"),         QStringLiteral("Prix de vente unitaire"),
        QStringLiteral("Prix de vente total"),
    };
    return captions;
}

// The codes 0 to 24 of the template head in their French and English forms.
struct HeadCode {
    const char16_t* french;
    const char16_t* english;
};
constexpr HeadCode kHeadCodes[25] = {
    {u"FO-PR", u"MT-CO"},      {u"FO-PV", u"MT-SP"},     {u"MO-PR", u"WF-CO"},     {u"MO-PV", u"WF-SP"},
    {u"MO-HR", u"WF-HR"},      {u"MN-PR", u"CY-CO"},     {u"MN-PV", u"CY-SP"},     {u"Totaux OUI", u"Totals YES"},
    {u"Totaux NON", u"Totals NO"}, {u"cf COL. H", u"as COL. H"}, {u"FO-PF", u"MT-FP"}, {u"MO-PF", u"WF-FP"},
    {u"FO-QT", u"MT-QY"},      {u"MO-QT", u"WF-QY"},     {u"FO+PR", u"MT+CO"},     {u"FO+PV", u"MT+SP"},
    {u"MO+PR", u"WF+CO"},      {u"MO+PV", u"WF+SP"},     {u"MO+HR", u"WF+HR"},     {u"MN+PR", u"CY+CO"},
    {u"MN+PV", u"CY+SP"},      {u"FO+PF", u"MT+FP"},     {u"MO+PF", u"WF+FP"},     {u"FO+QT", u"MT+QY"},
    {u"MO+QT", u"WF+QY"},
};

bool IsKindCodeIndex(int i) {
    return (i >= 0 && i <= 6) || (i >= 10 && i <= 24);
}

// The index of a text among the codes in either language, -1 when none.
int HeadCodeIndex(const QString& text) {
    for (int i = 0; i < 25; ++i)
        if (text == QString::fromUtf16(kHeadCodes[i].french) || text == QString::fromUtf16(kHeadCodes[i].english))
            return i;
    return -1;
}

QString HeadCodeIn(int index, int language) {
    return QString::fromUtf16(language == 1 ? kHeadCodes[index].english : kHeadCodes[index].french);
}

// The 22 kind codes, French form (the report's own).
bool IsKindCode(const QString& code) {
    const int i = HeadCodeIndex(code);
    return IsKindCodeIndex(i) && code == QString::fromUtf16(kHeadCodes[i].french);
}

// The decimals a number format shows.
int DecimalsOfFormat(const QString& format) {
    if (format.endsWith(QLatin1String("#0")))
        return 0;
    for (int n = 6; n >= 1; --n)
        if (format.endsWith(QLatin1Char('.') + QString(n, QLatin1Char('0'))))
            return n;
    return 2;
}

void Fill(sheet::Workbook& t, int r1, int c1, int r2, int c2, int32_t colour) {
    t.Selections().SetSelection(r1, c1, r2, c2);
    t.Formats().SetPattern(1, colour, colour);
}

} // namespace

// ---- Parameter readers -----------------------------------------------------------------------

int ReportBuild::GetWordsAmountColumn() const {
    try {
        const std::optional<double> n = state_.Book[2]->TryNumberSRC(2, 1, 14);
        if (n) {
            const int c = int(std::lround(*n));
            if (c >= 1 && c <= 255)
                return c;
        }
    } catch (const basic::Error&) {
    }
    return 9;
}

bool ReportBuild::IsProfileParam15Off() const {
    try {
        return state_.Book[2]->NumberSRC(2, 1, 15) == 0;
    } catch (const basic::Error&) {
        return true;
    }
}

bool ReportBuild::SellingPricesRequired() const {
    try {
        return state_.Book[2]->NumSheets() >= 2 && state_.Book[2]->NumberSRC(2, 25, 1) == 0;
    } catch (const basic::Error&) {
        return false;
    }
}

void ReportBuild::ReadFreePriceViewFlag() {
    state_.PriceViewFree = SellingPricesRequired();
}

// ---- The template head -----------------------------------------------------------------------

void ReportBuild::SetupTemplateColumns() {
    sheet::Workbook& t = *state_.Book[2];
    const bool repaint = t.RepaintOn();
    t.SetRepaint(false);
    t.SetSheet(1);
    const QString first = t.TextSRC(1, 1, 1);
    if (first != QLatin1String("Colonne") && first != QLatin1String("Column")) {
        // A new head goes above the first-page header, which then starts at row 7.
        t.Ranges().InsertCells(1, sheet::Range::Rows(1, 6), sheet::Shift::Down);
        t.SetMaxRow(std::max(7, t.LastDataRow(1)), 1);
        for (int c = 10; c <= 50; ++c)
            t.SetTextSRC(1, 2, c, QStringLiteral("Libre"));
    }
    state_.FirstHeaderRows = std::max(0, t.MaxRow(1) - 6);
    for (int c = 1; c <= 9; ++c) {
        t.SetTextSRC(1, 1, c, QStringLiteral("Colonne"));
        t.SetTextSRC(1, 2, c, QStringLiteral("Reservée"));
        t.SetTextSRC(1, 3, c, T(StandardCaptions().at(c - 1)));
    }
    const QString language = t.TextSRC(2, 5, 10).trimmed();
    bool foreign = false;
    if (ReportLanguage == 1)
        foreign = language != QLatin1String("English");
    else if (ReportLanguage == 3)
        foreign = language != QLatin1String("Deutch");
    else
        foreign = !language.isEmpty() && language != QStringLiteral("Français");
    if (foreign) {
        for (int c = 10; c <= 50; ++c) {
            t.SetTextSRC(1, 1, c, QStringLiteral("Colonne utilisateur"));
            const QString definition = t.TextSRC(1, 3, c).trimmed();
            const int code = HeadCodeIndex(definition);
            if (IsKindCodeIndex(code))
                t.SetTextSRC(1, 2, c, HeadCodeIn(code, ReportLanguage));
            else if (definition.startsWith(QLatin1Char('=')))
                t.SetTextSRC(1, 2, c, QStringLiteral("FORMULE"));
            else if (definition.isEmpty())
                t.SetTextSRC(1, 2, c, QStringLiteral("Libre"));
            // A kind column of the other language keeps its definition and takes this language's
            // form of its code.
            const int kind = HeadCodeIndex(t.TextSRC(1, 2, c).trimmed());
            if (IsKindCodeIndex(kind))
                t.SetTextSRC(1, 2, c, HeadCodeIn(kind, ReportLanguage));
            const int totals = HeadCodeIndex(t.TextSRC(1, 5, c).trimmed());
            if (totals == 7 || totals == 8)
                t.SetTextSRC(1, 5, c, HeadCodeIn(totals, ReportLanguage));
            if (HeadCodeIndex(t.TextSRC(1, 4, c).trimmed()) == 9)
                t.SetTextSRC(1, 4, c, HeadCodeIn(9, ReportLanguage));
        }
        ReportGenNames::DefineQuotationNames(state_.QuotationDatabase.get(), *state_.Book[1], t);
        t.SetTextSRC(2, 5, 10,
                     ReportLanguage == 1   ? QStringLiteral("English")
                     : ReportLanguage == 3 ? QStringLiteral("Deutch")
                                           : QStringLiteral("Français"));
    }
    sheet::BorderChange frame;
    frame.outline = 1;
    frame.insideVertical = 1;
    frame.insideHorizontal = 1;
    for (const auto& [r1, r2] : {std::pair{1, 2}, std::pair{3, 5}})
        for (const auto& [c1, c2] : {std::pair{1, 9}, std::pair{10, 50}}) {
            t.Selections().SetSelection(r1, c1, r2, c2);
            t.Formats().SetBorders(frame);
            t.Formats().SetPattern(1, kHeadColour, kHeadColour);
        }
    for (int r : {1, 2, 4, 5})
        t.Layout().SetRowHeight(r, r, 500, 1);
    t.Layout().SetRowHeight(3, 3, 1500, 1);
    t.Layout().SetRowHeight(6, 6, 400, 1);
    Fill(t, 4, 1, 4, 50, kWhite);
    Fill(t, 6, 1, 6, 50, kGrey);
    t.Selections().SetSelection(1, 1, 6, 50);
    t.Formats().SetProtection(true, false);
    t.Selections().SetSelection(3, 10, 5, 50);
    t.Formats().SetProtection(false, false);
    t.Formats().SetPattern(1, kWhite, kWhite);
    Fill(t, 3, 1, 5, 9, kHeadColour);
    for (int c = 10; c <= 50; ++c) {
        if (t.TextSRC(1, 5, c).trimmed().isEmpty())
            t.SetTextSRC(1, 5, c, QStringLiteral("Totaux NON"));
        if (t.TextSRC(1, 4, c).trimmed().isEmpty())
            t.SetTextSRC(1, 4, c, QStringLiteral("cf COL. H"));
    }
    t.Selections().SetSelection(1, 1, 1, 1);
    t.SetRepaint(repaint);
}

// ---- Kind columns ----------------------------------------------------------------------------

namespace {

// The value one build-up line adds to a kind column, or nothing when the line is not counted.
std::optional<double> KindValue(const QString& code, db::Recordset& line, const QList<int>& kinds) {
    const QString what = code.left(2);
    const QString value = code.mid(3, 2);
    if (value == QLatin1String("QT"))
        return 1.0;
    const auto number = [&](const char* field) { return line.Fields(QString::fromLatin1(field)).asDouble(); };
    int kind = 0;
    if (what == QLatin1String("FO"))
        kind = int(number("SupplyKind"));
    else if (what == QLatin1String("MO"))
        kind = int(number("TimeKind"));
    else
        kind = int(number("LocalDouble"));
    if (!kinds.contains(kind))
        return std::nullopt;
    if (what == QLatin1String("FO")) {
        if (value == QLatin1String("PR"))
            return number("TotalSupply");
        if (value == QLatin1String("PV"))
            return number("KSPForSupply") * number("TotalSupply");
    } else if (what == QLatin1String("MO")) {
        if (value == QLatin1String("PR"))
            return number("TotalAmountForTime");
        if (value == QLatin1String("PV"))
            return number("KSPForTime") * number("TotalAmountForTime");
        if (value == QLatin1String("HR"))
            return number("TotalTime");
    } else {
        return value == QLatin1String("PR") ? number("TotalCost") : number("LineSellingPrice");
    }
    // The forced-price kinds count only what sells above zero.
    const double forced = number("Quantity") * number("FreeDouble2");
    return forced > 0 ? forced : 0.0;
}

} // namespace

void ReportBuild::FillSpecialColumns() {
    state_.MinuteSpecialCodesUsed = false;
    sheet::Workbook& t = *state_.Book[2];
    sheet::Workbook& report = *state_.Book[1];
    std::array<QList<int>, 51> kinds;
    if (state_.SpecialColumnsShown) {
        bool descriptorErrorShown = false;
        for (int c = 10; c <= 50; ++c) {
            state_.SpecialColumnSpecs[size_t(c)].clear();
            const QString code = t.TextSRC(1, 2, c).trimmed();
            if (!IsKindCode(code))
                continue;
            const QString definition = t.TextSRC(1, 3, c).trimmed();
            bool ok = true;
            QList<int> listed;
            for (int i = 3; i < definition.size() && ok; i += 2) {
                bool number = false;
                listed << definition.mid(i, 2).toInt(&number);
                ok = number;
            }
            if (!ok) {
                if (!descriptorErrorShown)
                    ui::MsgBox(T(QStringLiteral("Erreur rencontrée dans le descripteur de la colonne ")) +
                                   Wendrix::GetColumnLetters(c) + QStringLiteral(".\r\r") +
                                   T(QStringLiteral("Redéfinissez cette colonne !")),
                               ui::vbCritical);
                descriptorErrorShown = true;
                continue;
            }
            state_.SpecialColumnSpecs[size_t(c)] = code + definition;
            kinds[size_t(c)] = listed;
            state_.MinuteSpecialCodesUsed = true;
        }
    }
    state_.PriceViewFree = SellingPricesRequired() && state_.SpecialColumnsShown;
    if (!state_.MinuteSpecialCodesUsed)
        return;
    db::Recordset& lines = *state_.MinuteRecordsets[0];
    bool coherenceShown = false;
    const int last = report.LastDataRow(1);
    for (int r = 3; r <= last; ++r) {
        const QString task = report.TextSRC(1, r, 110);
        if (task.size() != 16)
            continue;
        lines.Seek(QStringLiteral("="), task, 1);
        if (lines.NoMatch())
            continue;
        const QString start = lines.Bookmark();
        int b = int(std::lround(report.NumberSRC(1, r, 112)));
        if (b < 3) {
            if (!coherenceShown)
                ui::MsgBox(T(QStringLiteral("Erreur de cohérence entre l'arborescence et le bordereau !")) +
                               QStringLiteral("\r\r") + T(QStringLiteral("Réindexez le devis SVP.")),
                           ui::vbCritical);
            coherenceShown = true;
            b = 3;
        }
        const bool byTotal = state_.Book[3]->NumberSRC(1, b, 14) == -1;
        const double quantity = report.NumberSRC(1, r, 4);
        for (int c = 10; c <= 50; ++c) {
            const QString& definition = state_.SpecialColumnSpecs[size_t(c)];
            if (definition.isEmpty()) {
                if (!report.HasFormulaSRC(1, r, c))
                    report.SetNumberSRC(1, r, c, 0);
                continue;
            }
            const QString code = definition.left(5);
            double sum = 0;
            if (code.mid(3, 2) == QLatin1String("QT")) {
                sum = 1;
            } else {
                lines.SetBookmark(start);
                for (; !lines.EOF_() && lines.Fields(QStringLiteral("TaskIndex")).asText() == task; lines.MoveNext())
                    if (std::optional<double> v = KindValue(code, lines, kinds[size_t(c)]))
                        sum += *v;
            }
            report.SetNumberSRC(1, r, c, byTotal && quantity != 0 ? sum / quantity : sum);
        }
    }
}

void ReportBuild::FillSpecialColumnValues(int32_t LastRow, bool MarkRows, int Column, bool NoReferences) {
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& t = *state_.Book[2];
    int decimals = 2;
    bool formulaColumn = false;
    if (Column > 0) {
        decimals = DecimalsOfFormat(t.Formats().NumberFormatSRC(1, 4, Column));
        formulaColumn = t.TextSRC(1, 2, Column).contains(QLatin1String("FORMULE"));
    }
    for (int r = 3; r <= LastRow; ++r) {
        const QString m = report.TextSRC(1, r, 110).trimmed();
        if (m == QLatin1String("NODE")) {
            report.SetTextSRC(1, r, 110, QStringLiteral("WAS"));
            continue;
        }
        if (m.isEmpty() || m == QLatin1String("LAST ROW") || m == QLatin1String("WAS") || Column <= 0)
            continue;
        if (!formulaColumn)
            report.SetNumberSRC(1, r, Column, Wendrix::RoundValue(report.NumberSRC(1, r, Column), decimals));
        if (!NoReferences) {
            const int level = m.size() == 16 ? Wendrix::GetIndexLevel(m) : 0;
            report.SetFormulaSRC(1, r, 115 + level, Wendrix::GetColumnLetters(Column) + QString::number(r));
        }
    }
    if (!MarkRows)
        return;
    bool inOptions = false;
    int previous = 0;
    for (int r = 3; r <= LastRow; ++r) {
        if (report.TextSRC(1, r, 1) == state_.OptionsHeaderTitle)
            inOptions = true;
        const QString m = report.TextSRC(1, r, 110).trimmed();
        if (m == QLatin1String("LAST ROW")) {
            report.SetTextSRC(1, r, 110, QStringLiteral("WAS"));
            continue;
        }
        if (m.isEmpty() || m == QLatin1String("WAS") || m == QLatin1String("NODE") || m.size() != 16)
            continue;
        const int level = Wendrix::GetIndexLevel(m);
        if (level < previous &&
            (!inOptions || report.TextSRC(1, r, 2).toUpper().startsWith(QLatin1String("SOUS TOTAL POSTE"))))
            report.SetTextSRC(1, r, 110, QStringLiteral("WAS"));
        previous = level;
    }
}

// ---- Special columns of the bill report ------------------------------------------------------

void ReportBuild::LaySpecialColumns(bool& closingDone) {
    sheet::Workbook& report = *state_.Book[1];
    sheet::Workbook& t = *state_.Book[2];
    closingDone = false;
    state_.SpecialColumnsShown = false;
    state_.LastSpecialColumn = 0;
    t.SetSheet(1);
    int last = report.LastDataRow(1);
    bool formulaErrorShown = false;
    const auto formulaError = [&] {
        if (formulaErrorShown || state_.SpecialColumnsWarningShown)
            return;
        formulaErrorShown = state_.SpecialColumnsWarningShown = true;
        ui::MsgBox(T(QStringLiteral("Une erreur de formule dans les colonnes spécifiques a été rencontrée !")) +
                       QStringLiteral("\r\r") +
                       T(QStringLiteral("La formulation est impérativement en anglais. Exemple : ROUND(A3*3.675,2). Le "
                                        "séparateur de listes est toujours une virgule, le séparateur décimal est "
                                        "toujours un point.")),
                   ui::vbCritical, T(QStringLiteral("Erreur dans une formule")));
    };
    const auto shown = [&](int c) {
        return !t.Layout().ColHidden(c, 1) && t.Layout().ColWidthTwips(c, 1) > 50;
    };
    for (int c = 10; c <= 50; ++c) {
        if (t.TextSRC(1, 2, c).trimmed() == QLatin1String("FORMULE")) {
            const QString s = t.TextSRC(1, 3, c);
            const QString formula = s.trimmed().mid(1).trimmed().left(255);
            try {
                t.SetFormulaSRC(1, 3, c, formula);
                report.Ranges().CopyCells(1, sheet::Range{1, c, std::max(1, last), c}, t, 1,
                                          sheet::Range::Cell(3, c), sheet::CopyKind::All);
                // The template cell shows the formula as typed; the copies moved with each row.
                t.SetTextSRC(1, 3, c, s);
            } catch (const basic::Error& e) {
                qCDebug(lcReportgen) << "special columns: formula of column" << c << e.what();
                t.SetTextSRC(1, 3, c, s);
                formulaError();
            }
        }
        if (shown(c)) {
            state_.SpecialColumnsShown = true;
            state_.LastSpecialColumn = c;
        }
    }
    report.Ranges().CopyCells(1, sheet::Range{1, 5, std::max(1, last), 6}, report, 1,
                              sheet::Range{1, 8, std::max(1, last), 8}, sheet::CopyKind::Formats);
    FillSpecialColumns();
    if (!state_.SpecialColumnsShown) {
        state_.LastColumn = 9;
        report.SetMaxCol(9, 1);
        return;
    }
    last = std::max(1, report.LastDataRow(1));
    report.Ranges().CopyCells(1, sheet::Range{1, state_.LastSpecialColumn, last, state_.LastSpecialColumn},
                              report, 1, sheet::Range{1, 9, last, 9}, sheet::CopyKind::Formats);
    if (state_.LastSpecialColumn > 10)
        report.Ranges().CopyCells(1, sheet::Range{1, 9, last, state_.LastSpecialColumn - 1}, report, 1,
                                  sheet::Range{1, 8, last, 8}, sheet::CopyKind::Formats);
    for (int c = 10; c <= state_.LastSpecialColumn; ++c) {
        if (t.Layout().ColHidden(c, 1))
            continue;
        if (!t.TextSRC(1, 4, c).startsWith(QLatin1String("cf"))) {
            const sheet::CellFormat sample = t.Formats().FormatSRC(1, 4, c);
            const QString format = t.Formats().NumberFormatSRC(1, 4, c);
            report.Selections().SetSelection(1, c, last, c, 1);
            report.Formats().SetAlignment(sample.alignment.horizontal, sample.alignment.wrap,
                                          sample.alignment.vertical, sample.alignment.orientation);
            try {
                report.Formats().SetNumberFormat(format);
            } catch (const basic::Error&) {
            }
        }
        if (!t.TextSRC(1, 2, c).contains(QLatin1String("FORMULE")))
            FillSpecialColumnValues(state_.ReportRowCount, false, c, true);
    }
    report.Calc().Recalc();
    for (int c = 10; c <= state_.LastSpecialColumn; ++c)
        if (!t.Layout().ColHidden(c, 1) && t.TextSRC(1, 2, c).contains(QLatin1String("FORMULE"))) {
            const bool closing = c == state_.LastSpecialColumn;
            FillSpecialColumnValues(state_.ReportRowCount, closing, c, true);
            closingDone = closingDone || closing;
        }
    report.Calc().Recalc();
    state_.LastColumn = state_.LastSpecialColumn;
    report.SetMaxCol(std::max(state_.LastSpecialColumn, report.MaxCol(1)), 1);
    window_.SetStatusText(T(QStringLiteral("Pagination en cours...")));
}

void ReportBuild::TotalSpecialColumns() {
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& t = *state_.Book[2];
    if (state_.SpecialColumnsShown)
        for (int c = 10; c <= 50; ++c) {
            if (!t.TextSRC(1, 5, c).contains(QLatin1String("Totaux OUI")))
                continue;
            std::array<double, 10> sums{};
            int previous = 0;
            for (int l = 1; l <= state_.ReportRowCount; ++l) {
                const int d = int(std::lround(report.NumberSRC(1, l, 254)));
                if (d < 1 || d > 8)
                    continue;
                if (d < previous) {
                    const double v = d == 1 ? sums[size_t(d + 1)] : sums[size_t(d + 1)] * report.NumberSRC(1, l, 4);
                    report.SetNumberSRC(1, l, c, v);
                    sums[size_t(d + 1)] = 0;
                }
                previous = d;
                sums[size_t(d)] += report.NumberSRC(1, l, c);
            }
        }
    report.Ranges().ClearCells(1, sheet::Range{1, 254, std::max(1, report.MaxRow(1)), 254},
                               sheet::ClearKind::Contents);
}
