#pragma once
#include <QStringList>
#include <functional>

class Poste;

// The dialogs that the data and parameter menus of a quotation window open, which come with other
// parts of the program: the automatic modifications (ModifAuto) and the loading of parameters
// from another quotation (LoadParam). Until one comes, opening it shows nothing and records the
// call on the window; what is set here stands for the dialog meanwhile, as a test does (requests
// run and ModifAutoApplied set).
namespace DataMenuDialogs {

using Dialog = std::function<void(Poste& window)>;
inline Dialog ModifAuto;
inline Dialog LoadParam;
// The report of the automatic-modification run that asked for an update receives the lines of
// the update's own error report.
inline std::function<void(Poste& window, const QStringList& lines)> AppendToModifAutoReport;

} // namespace DataMenuDialogs
