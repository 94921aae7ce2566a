#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QPushButton;

namespace ui {
class OptionButton;
class TextBox;
} // namespace ui

// Where downloaded article bases and discount tables come from and how the network is reached:
// the settings of lines 46 to 66 of DURUDI6.INI, which the outside updater reads.
namespace GetInternetAddressRules {

// The data vendor's public service (Wendrix::DefaultSiteHost).
QString DefaultSiteHost();

// The five values of one site: address, login, password, port, initial path.
using SiteValues = std::array<QString, 5>;
// What a site shows for the public service: its host and the "not set" markers.
SiteValues Defaults();
// The stored values as the company source shows them: the public host as an empty address, the
// "not set" markers as empty login and password, the port marker as 21.
SiteValues Shown(const SiteValues& stored);
// Whether a stored address names the company's own site rather than the public service.
bool IsCompanySite(const QString& address);

// The proxy options in their order, with the keywords ProxyMode stores.
inline constexpr std::array<const char*, 5> kProxyModes = {"NOPROXY", "USERPROXY", "LOGINPROXY", "OPENPROXY",
                                                           "SITEPROXY"};
// The option of a stored keyword; anything else is "Pas de Proxy".
int ProxyOption(const QString& mode);
// The port to store for a typed one: the text as typed when it reads as a number of a signed
// 16-bit integer, else "21".
QString StoredPort(const QString& typed);

// The state of the dialog's boxes for a choice of sources and proxy type.
struct Box {
    bool enabled = false;
    QString shown;
};
struct States {
    std::array<Box, 5> site1;
    std::array<Box, 5> site2;
    bool discountOptions = false; // Option2 and their frame's choice
    bool proxyOptions = false;    // the proxy type options and "Type de Proxy"
    bool proxyBoxes = false;      // the four proxy boxes and their labels
    bool siteNumber = false;      // Option3 and their hint
};
States FieldRules(bool companySource, bool companyDiscounts, int proxyOption, const SiteValues& stored1,
                  const SiteValues& stored2);

} // namespace GetInternetAddressRules

// The dialog "Adresses des sites" of the main window's tool ID_AdressesWeb. "&Ok" stores what
// changed and saves the settings, then DialogText1 holds "OK"; "&Annuler" stores nothing. The
// password boxes never receive a stored password: a stored one shows as a masked placeholder and
// stays as it is unless the user types another.
class GetInternetAddress : public QDialog {
    Q_OBJECT

public:
    explicit GetInternetAddress(QWidget* parent = nullptr);

    // Text1..Text10 as Text[1]..Text[10]; Text[0] is unused.
    std::array<ui::TextBox*, 11> Text{};
    std::array<QLabel*, 11> TextLabel{};
    std::array<ui::OptionButton*, 2> Option1{};
    std::array<ui::OptionButton*, 2> Option2{};
    std::array<ui::OptionButton*, 2> Option3{};
    std::array<ui::OptionButton*, 5> Proxy{};
    QLabel* ProxyTypeLabel = nullptr;
    QLabel* SiteHint = nullptr;
    ui::TextBox* txtProxyHost = nullptr;
    ui::TextBox* txtProxyPort = nullptr;
    ui::TextBox* txtProxyUsername = nullptr;
    ui::TextBox* txtProxyPassword = nullptr;
    std::array<QLabel*, 4> ProxyLabel{};
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // What a password box stands for: the stored secret while it shows the placeholder.
    static const QString kPlaceholder;

    void Option1_Click(int index);
    void Option2_Click(int index);
    void Proxy_Click(int index);
    void Ok_Click();

private:
    void ApplyRules(bool siteOne, bool siteTwo);
    void ShowPassword(ui::TextBox* box, const QString& shown, const QString& stored);
    // The value a box stands for: the stored secret under the placeholder, else its text.
    QString ValueOf(ui::TextBox* box, const QString& stored) const;
    int Selected(const ui::OptionButton* const* options, int count) const;

    bool companyDiscounts_ = false;
    int siteAtLoad_ = 0;
};
