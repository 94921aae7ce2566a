/*
 * Builds the report window by creating its parts in a fixed order and then hooking the report
 * sheet's keys. The engine reaches the window through the link, and the first timer's event is
 * passed on to the engine's build.
 */
#include "reportgen/window/ReportGen.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGenLink.h"

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

} // namespace

ReportGen::ReportGen(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("ReportGen"));
    setWindowTitle(T(QStringLiteral("Impression - Générateur d'états")));
    resize(900, 650);
    link_ = std::make_unique<ReportGenLink>(*this);
    // The engine is given the link by reference, so link_ has to exist first.
    engine_ = std::make_unique<ReportEngine>(*this, *link_);
    outputs_ = std::make_unique<ReportOutputs>(*this, *this);
    CreateReportControls();
    CreateReportToolbar();
    headers_ = std::make_unique<ReportHeaders>(*this);
    options_ = std::make_unique<ReportOptions>(*this);
    breakBar_ = std::make_unique<ReportPageBreakBar>(*this);
    // The report sheet's keys page on before the sheet moves.
    InstallReportSheetKeys();
}

// Members are destroyed in reverse order of declaration, so engine_ goes before link_.
ReportGen::~ReportGen() = default;

void ReportGen::Timer1_Timer() {
    Build().Timer1_Timer();
}
