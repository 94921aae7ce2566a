#include "bases/articles/Wendrix_ArticleNames.h"

#include "bases/Log.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/sheet/Workbook.h"

namespace Wendrix {

namespace {

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Numbers go into definitions in the formula language's own form, with a point: the engine reads
// formulas in that form whatever the user's separator, and a regional comma would make the
// definition fail.
QString NumberDefinition(const QVariant& value, int decimals) {
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return QString::number(value.toDouble(), 'f', decimals);
}

void Define(sheet::Workbook& book, const QString& name, const QString& definition) {
    try {
        book.SetDefinedName(name, definition);
    } catch (const basic::Error& e) {
        qCDebug(lcBases) << "name" << name << "left undefined:" << e.Description();
    }
}

} // namespace

void DefineArticleNames(sheet::Workbook& book, db::Recordset& article) {
    // Clearing: a name that a formula still uses cannot be deleted; it keeps the text that says so.
    QStringList stale;
    try {
        for (int i = 1; i <= book.NameCount(); ++i) {
            const QString name = book.NameAt(i);
            const QString head = name.left(4).toUpper();
            if (head == QLatin1String("ENV_") || head == QLatin1String("ART_"))
                stale << name;
        }
    } catch (const basic::Error&) {
    }
    for (const QString& name : stale) {
        Define(book, name, QStringLiteral("\"#NOM non défini#\""));
        try {
            book.DeleteDefinedName(name);
        } catch (const basic::Error&) {
        }
    }

    const QString path = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    Define(book, QStringLiteral("ENV_NomDeFichier"), Quoted(GetFileNameOfPath(path)));
    Define(book, QStringLiteral("ENV_CheminDeFichier"), Quoted(GetDirectoryOfPath(path)));

    try {
        const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        for (size_t i = 0; i < slot.EnvironmentVariableNames.size(); ++i) {
            const QString name = slot.EnvironmentVariableNames[i].trimmed();
            if (name.isEmpty())
                continue;
            QString value = slot.EnvironmentVariableValues[i];
            if (DecimalSeparator != QLatin1String("."))
                value.replace(DecimalSeparator, QStringLiteral("."));
            Define(book, name, value);
        }
    } catch (const basic::Error&) {
    }

    struct ArticleName {
        const char* name;
        const char* field;
        int decimals; // -1: a text between quotes
    };
    static const ArticleName names[] = {
        {"ART_Description", "Description", -1}, {"ART_Référence", "Reference", -1},
        {"ART_Famille", "Familly", -1},         {"ART_ChampUtil", "UserDefinedField", -1},
        {"ART_Fabricant", "Supplier", -1},      {"ART_Unité", "Unit", -1},
        {"ART_Monnaie", "Currencies", 0},       {"ART_TypeFo", "SupplyKind", 0},
        {"ART_TempsUnit", "WorkTime", 4},       {"ART_TypeMo", "KindOfWork", 0},
        {"ART_PrixUnit", "HardPrice", 4},       {"ART_Remise", "PriceOff", 4},
    };
    for (const ArticleName& n : names) {
        try {
            const QString field = QString::fromLatin1(n.field);
            if (!article.HasField(field))
                continue;
            const QVariant v = article.Fields(field).Value();
            if (v.isNull())
                continue;
            Define(book, QString::fromUtf8(n.name),
                   n.decimals < 0 ? Quoted(v.toString().trimmed()) : NumberDefinition(v, n.decimals));
        } catch (const basic::Error&) {
        }
    }
}

void DefineArticleNames(db::Recordset& article) {
    if (sheet::Workbook* book = FormulaBufferBook ? FormulaBufferBook() : nullptr)
        DefineArticleNames(*book, article);
}

} // namespace Wendrix
