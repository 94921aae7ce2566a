// Where the nomenclature of a slot is cached between two visits of view N.
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "platform/winsys/Folders.h"

QString PosteNomenclature::NomenclatureCacheFile(int16_t slot, QChar kind) {
    return winsys::TempFolder() + QStringLiteral("ZXNOM") + kind +
           QStringLiteral("%1").arg(int(slot), 2, 10, QLatin1Char('0')) + QStringLiteral(".TMP");
}
