#pragma once
#include "tests/quotewin/buildup/BuildUpFixture.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/Timer.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotefile/ForMainOnly_ColumnSets.h"
#include "core/Wendrix.h"
#include "platform/basic/TestClock.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace testsupport {

// A quotation of the shared builder opened in the real window and switched to view N through the
// real view switch, whose nomenclature sheet the tests read back cell by cell.
class NomenclatureFixture : public BuildUpFixture {
protected:
    using F = BuildUpFields::Field;

    void TearDown() override {
        for (int16_t slot = 0; slot < 3; ++slot)
            for (const QChar kind : {u'T', u'Z'}) {
                const QString native = fs::ToNative(PosteNomenclature::NomenclatureCacheFile(slot, kind));
                QFile::remove(native);
                QDir(native).removeRecursively();
            }
        BuildUpFixture::TearDown();
    }

    // --- The derived quotation: the builder's priced quotation of two chapters of two tasks
    // (chapter 1 counts twice, chapter 2 three times, task 1.2 has a sub-task counted five times,
    // task 2.2 counts none), with lines of several suppliers (an empty and a Null one among
    // them), one article in three tasks, a line without price or time, kinds and coefficients, a
    // price forced to zero and a line of a task that the tree lacks.
    static QString Task(std::initializer_list<int> numbers) { return TaskIndex(numbers); }
    static QString Missing() { return TaskIndex({1, 3, 1}); }
    static QuotationLine Line(const QString& task, int line, const QString& description, const QString* supplier,
                              double quantity, double price, Fields fields) {
        QuotationLine l;
        l.task = task;
        l.line = line;
        l.description = description;
        l.unit = QStringLiteral("u");
        l.quantity = quantity;
        l.pricePerUnit = price;
        if (supplier)
            l.supplier = *supplier;
        else
            fields.emplace_back(QStringLiteral("Supplier"), QVariant());
        l.fields = std::move(fields);
        return l;
    }
    static QuotationContent Derived() {
        QuotationContent c = RealisticPricedContent({2, 2, 0});
        std::vector<QuotationTask> tasks;
        for (QuotationTask t : c.tasks) {
            if (t.index == Task({1, 1}))
                t.quantity = 2;
            else if (t.index == Task({1, 2}))
                t.quantity = 3;
            else if (t.index == Task({1, 2, 2}))
                t.quantity = 0;
            else if (t.index == Task({1, 1, 2}))
                t.isAMinute = false;
            if (t.position >= 4)
                ++t.position;
            tasks.push_back(t);
            if (t.index == Task({1, 1, 2})) {
                QuotationTask sub;
                sub.index = Task({1, 1, 2, 1});
                sub.position = 4;
                sub.label = QStringLiteral("1.2.1");
                sub.unit = QStringLiteral("m2");
                sub.quantity = 5;
                sub.isAMinute = true;
                tasks.push_back(sub);
            }
        }
        c.tasks = tasks;
        const QString alpha = QStringLiteral("Alpha"), beta = QStringLiteral("Beta"), empty;
        const auto f = [](std::initializer_list<std::pair<const char*, QVariant>> list) {
            Fields out;
            for (const auto& [name, value] : list)
                out.emplace_back(QString::fromLatin1(name), value);
            return out;
        };
        const Fields plain = f({{"SupplyKind", 0}, {"TimeKind", 0}, {"LocalDouble", 0}, {"PriceOff", 0.0},
                                {"CoeffOnPrice", 1.0}, {"CoeffOnTime", 1.0}, {"TimePerUnit", 0.0}});
        const auto with = [&](Fields more) {
            Fields all = plain;
            for (const auto& [name, value] : more) {
                bool replaced = false;
                for (auto& [n, v] : all)
                    if (n == name) {
                        v = value;
                        replaced = true;
                    }
                if (!replaced)
                    all.emplace_back(name, value);
            }
            return all;
        };
        for (const QuotationTask& t : c.tasks)
            if (t.isAMinute.value_or(false)) {
                QuotationLine header;
                header.task = t.index;
                header.line = 0;
                c.lines.push_back(header);
            }
        // The tube of three tasks, its third one at another price.
        c.lines.push_back(Line(Task({1, 1, 1}), 1, QStringLiteral("Tube cuivre 12"), &alpha, 3, 10,
                               with(f({{"Reference", "T12"}, {"Familly", "Cuivre"}, {"SupplyKind", 5},
                                       {"TimePerUnit", 0.5}, {"TimeKind", 3}, {"EncodingFreeTextField", "a"},
                                       {"FreeDouble1", 14.0}, {"TotalSupply", 30.0}, {"TotalTime", 10.5},
                                       {"TotalAmountForTime", 378.0}, {"TotalCost", 408.0},
                                       {"LineSellingPrice", 42.0}}))));
        c.lines.push_back(Line(Task({1, 2, 1}), 1, QStringLiteral("Tube cuivre 12"), &alpha, 2, 10,
                               with(f({{"Reference", "T12"}, {"Familly", "Cuivre"}, {"SupplyKind", 5},
                                       {"TimePerUnit", 0.5}, {"TimeKind", 3}, {"EncodingFreeTextField", "b"},
                                       {"FreeDouble1", 14.0}}))));
        c.lines.push_back(Line(Task({1, 1, 2, 1}), 1, QStringLiteral("Tube cuivre 12"), &alpha, 1, 11,
                               with(f({{"Reference", "T12"}, {"Familly", "Cuivre"}, {"SupplyKind", 5},
                                       {"TimePerUnit", 0.5}, {"TimeKind", 3}, {"FreeDouble1", 15.0}}))));
        // A valve of the empty supplier in a currency, with a discount and a negotiation.
        c.lines.push_back(Line(Task({1, 2, 1}), 2, QStringLiteral("Vanne 1/4"), &empty, 1, 25,
                               with(f({{"SupplyKind", 5}, {"LocalDouble", 3}, {"PriceOff", 10.0},
                                       {"CoeffOnPrice", 1.2}, {"Familly", "Robinetterie"}}))));
        // An elbow of the Null supplier, with labour by the hour and a coefficient on time.
        c.lines.push_back(Line(Task({1, 1, 1}), 2, QStringLiteral("Coude"), nullptr, 4, 2,
                               with(f({{"SupplyKind", 7}, {"TimePerUnit", 0.25}, {"TimeKind", 1},
                                       {"CoeffOnTime", 1.5}, {"TimeUnit", "mn"}, {"Familly", "Cuivre"}}))));
        // A label without price nor time, in the task counted none.
        c.lines.push_back(Line(Task({1, 2, 2}), 1, QStringLiteral("Etiquette"), &beta, 5, 0,
                               with(f({{"Familly", "Divers"}}))));
        // A joint whose selling price is forced to zero.
        c.lines.push_back(Line(Task({1, 1, 1}), 3, QStringLiteral("Joint"), &beta, 10, 0.5,
                               with(f({{"FreeDouble2", -1.0}, {"FreeDouble1", 1.0}, {"Familly", "Divers"}}))));
        return c;
    }
    // A fitting of a task the tree lacks, written after the load (which would take it out).
    static void AddLineOfAMissingTask(Poste* w) {
        w->State().MinuteObjectDatabase->Execute(
            QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, "
                           "Supplier, Familly, SupplyKind, TimeKind, LocalDouble, PriceOff, CoeffOnPrice, "
                           "CoeffOnTime, TimePerUnit) VALUES (?, 1, 'Raccord', 'u', 2, 4, 'Alpha', 'Cuivre', 7, 0, 0, "
                           "0, 1, 1, 0)"),
            {Missing()});
        w->State().NeedANomRefresh = true;
    }
    // The derived quotation opened, its nomenclature layout the default one; the lines of no value
    // listed.
    Poste* OpenDerived(const QString& name = QStringLiteral("Nomenclature")) {
        Poste* w = OpenLines(Derived(), {}, name);
        if (!w)
            return nullptr;
        ForMainOnly::ResetNomenclatureColumns();
        w->NomHideNVRows = false;
        AddLineOfAMissingTask(w);
        ui::TestScript::ClearLog();
        return w;
    }

    static sheet::Workbook& Nom(Poste* w) { return *w->State().BuildUpBook; }
    static int Col(Poste* w, int field) { return w->BuildUp().GetTheColFromField(int16_t(field)); }
    // Every row of the sheet as "kind|description|quantity": L a line (its task key in column 2),
    // S any other row; the description and the quantity as the sheet shows them.
    // A summary row shows the formula of its quantity cell.
    static QStringList Rows(Poste* w) {
        const sheet::Workbook& book = Nom(w);
        QStringList rows;
        const int quantity = Col(w, BuildUpFields::Quantity);
        for (int r = 1; r <= book.LastUsedRow(1); ++r) {
            const QString key = book.TextSRC(1, r, 2);
            const bool line = key.size() == 16;
            const QString formula = book.FormulaSRC(1, r, quantity);
            rows << (line            ? QStringLiteral("L")
                     : key.isEmpty() ? QStringLiteral("S")
                                     : key) +
                        QLatin1Char('|') + book.TextSRC(1, r, Col(w, BuildUpFields::Description)) +
                        QLatin1Char('|') +
                        (line || formula.isEmpty() ? book.TextSRC(1, r, quantity) : formula) +
                        (book.Layout().RowHidden(r, 1) ? QStringLiteral("|hidden") : QString());
        }
        return rows;
    }
    static void EnterNomenclature(Poste* w) {
        w->MenuStrip(QStringLiteral("N"));
        ui::DoEvents();
    }
};

} // namespace testsupport
