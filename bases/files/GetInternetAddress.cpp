/*
 * Shows the stored download addresses, logins and proxy settings in a dialog and writes them back
 * on Ok. The free functions hold the rules without touching a widget: FieldRules turns the chosen
 * source, discount choice, proxy type and stored values into what the boxes show and whether they
 * can be edited. ApplyRules carries that state to the widgets, at load and again after a click on
 * a source, discount or proxy option. The settings are globals, read afresh through Site1 and
 * Site2 and written only in Ok_Click, so a cancel leaves them as they were.
 */
#include "bases/files/GetInternetAddress.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_Settings.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>
#include <tuple>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Marks a login or password as not set. Shown, Defaults and ShowPassword share this one value, so
// a setting equal to it is never treated as a real secret.
const QString kStars16 = Wendrix::UnsetSecret;
const QString kStars2 = QStringLiteral("**");
// Name of the Qt dynamic property on the three password boxes. It is true while the box shows the
// placeholder: ShowPassword sets it, an edit by the user clears it and ValueOf reads it.
const char* const kSecretProperty = "standsForStoredSecret";

// Copies the globals in the order of SiteValues. The pointer lists in Ok_Click follow the same
// order, so a value moved here must move there too.
GetInternetAddressRules::SiteValues Site1() {
    return {FirstSiteAddress, FirstSiteLogin, FirstSitePassword, FirstSitePort, FirstSitePath};
}
GetInternetAddressRules::SiteValues Site2() {
    return {SecondSiteAddress, SecondSiteLogin, SecondSitePassword, SecondSitePort, SecondSitePath};
}

} // namespace

namespace GetInternetAddressRules {

QString DefaultSiteHost() {
    return Wendrix::DefaultSiteHost();
}

SiteValues Defaults() {
    return {DefaultSiteHost(), kStars16, kStars16, kStars2, QStringLiteral("/data")};
}

// Only the display copy is altered. For example {public host, marker, marker, "**", "/x"} comes
// out as {"", "", "", "21", "/x"}, while a real login or port passes through unchanged.
SiteValues Shown(const SiteValues& stored) {
    SiteValues shown = stored;
    if (!IsCompanySite(stored[0]))
        shown[0].clear();
    for (int i : {1, 2})
        if (stored[size_t(i)] == kStars16)
            shown[size_t(i)].clear();
    if (stored[3] == kStars2)
        shown[3] = QStringLiteral("21");
    return shown;
}

// Trims and lower-cases the stored address but takes the host as it comes, so the match relies on
// a lower-case host. Whatever differs from it counts as the company's.
bool IsCompanySite(const QString& address) {
    return address.trimmed().toLower() != DefaultSiteHost();
}

// The match is exact and case-sensitive: "LOGINPROXY" gives 2, while "loginproxy" falls through to
// 0. The result indexes Proxy as well as kProxyModes, so both must keep the same order.
int ProxyOption(const QString& mode) {
    for (size_t i = 0; i < kProxyModes.size(); ++i)
        if (mode == QLatin1String(kProxyModes[i]))
            return int(i);
    return 0;
}

QString StoredPort(const QString& typed) {
    bool number = false;
    // toInt fails on empty or non-numeric text as well as on overflow, so "" and "**" both end as
    // "21". "80" passes and is returned as typed, not rebuilt from the number.
    const int port = typed.trimmed().toInt(&number);
    if (!number || port < std::numeric_limits<int16_t>::min() || port > std::numeric_limits<int16_t>::max())
        return QStringLiteral("21");
    return typed;
}

States FieldRules(bool companySource, bool companyDiscounts, int proxyOption, const SiteValues& stored1,
                  const SiteValues& stored2) {
    States s;
    const SiteValues defaults = Defaults();
    const SiteValues shown1 = Shown(stored1);
    const SiteValues shown2 = Shown(stored2);
    // The second site opens for typing only when the public source and the company's discount
    // tables are chosen together. With the company source it falls back to the defaults, whatever
    // companyDiscounts says.
    const bool site2Typed = !companySource && companyDiscounts;
    for (size_t i = 0; i < 5; ++i) {
        // A locked box shows the default, not the stored value. Ok_Click reads the boxes, so that
        // default is also what gets stored, except that the port goes through StoredPort first.
        s.site1[i] = {companySource, companySource ? shown1[i] : defaults[i]};
        s.site2[i] = {site2Typed, site2Typed ? shown2[i] : defaults[i]};
    }
    s.discountOptions = !companySource;
    s.proxyOptions = !companySource;
    s.siteNumber = !companySource;
    // Option 0 is "Pas de Proxy" and needs no address or login, so the boxes open from option 1
    // on.
    s.proxyBoxes = !companySource && proxyOption != 0;
    return s;
}

} // namespace GetInternetAddressRules

const QString GetInternetAddress::kPlaceholder = QString(8, QLatin1Char('*'));

GetInternetAddress::GetInternetAddress(QWidget* parent) : QDialog(parent) {
    using namespace GetInternetAddressRules;
    setObjectName(QStringLiteral("GetInternetAddress"));
    setWindowTitle(T("Adresses des sites"));
    const char* const boxes[5] = {"Adresse", "Loggin", "Password", "Port", "Chemin initial"};
    // Builds the five rows of one site and files them by number: first = 1 fills Text[1] to
    // Text[5], first = 6 fills Text[6] to Text[10]. The password is therefore at first + 2 and the
    // port at first + 3, which ApplyRules and Ok_Click rely on.
    const auto site = [&](const char* caption, int first) {
        auto* frame = new QGroupBox(T(caption), this);
        auto* grid = new QGridLayout(frame);
        for (int i = 0; i < 5; ++i) {
            const int n = first + i;
            Text[size_t(n)] = new ui::TextBox(frame);
            Text[size_t(n)]->setObjectName(QStringLiteral("Text%1").arg(n));
            TextLabel[size_t(n)] = new QLabel(T(boxes[i]), frame);
            grid->addWidget(TextLabel[size_t(n)], i, 0);
            grid->addWidget(Text[size_t(n)], i, 1);
        }
        Text[size_t(first + 2)]->setEchoMode(QLineEdit::Password);
        Text[size_t(first + 3)]->SetMaxLength(3);
        return std::pair{frame, grid};
    };
    auto [frame1, grid1] = site("Site WEB contenant les bases de données", 1);
    auto [frame2, grid2] = site("Site WEB contenant les tables de remises", 6);
    Option2[0] = new ui::OptionButton(T("Importer des tables de remises vierges du site Brontec"), frame2);
    Option2[1] = new ui::OptionButton(
        T("Importer des tables de remises renseignées mises à dispositions par vos services centraux"),
        frame2);
    // Rows 0 to 4 hold the site boxes, so the discount options start at row 5.
    grid2->addWidget(Option2[0], 5, 0, 1, 2);
    grid2->addWidget(Option2[1], 6, 0, 1, 2);
    (void)grid1;

    auto* sources = new QGroupBox(T("Données publiques ou privées ?"), this);
    auto* sourcesBox = new QVBoxLayout(sources);
    Option1[0] = new ui::OptionButton(
        T("Accèder aux données INTERNET publiques en provenance de Brontec (Service payant)"), sources);
    Option1[1] = new ui::OptionButton(T("Accèder aux données INTRANET mises à disposition par vos services "
                                        "centraux (bases avec remises affectée)"),
                                      sources);
    sourcesBox->addWidget(Option1[0]);
    sourcesBox->addWidget(Option1[1]);
    auto* siteRow = new QHBoxLayout;
    // Option3 gets a parent of its own, so that grouping by parent, as Qt radio buttons do it,
    // keeps the pair apart from Option1 in the same frame.
    auto* siteButtons = new QWidget(sources);
    auto* siteButtonsBox = new QHBoxLayout(siteButtons);
    siteButtonsBox->setContentsMargins(0, 0, 0, 0);
    Option3[0] = new ui::OptionButton(T("accèder au site N°1"), siteButtons);
    Option3[1] = new ui::OptionButton(T("accèder au site N°2"), siteButtons);
    siteButtonsBox->addWidget(Option3[0]);
    siteButtonsBox->addWidget(Option3[1]);
    SiteHint =
        new QLabel(T("Changez le N° de site si vous rencontrez des difficultés de connexion"), sources);
    siteRow->addWidget(siteButtons);
    siteRow->addWidget(SiteHint);
    sourcesBox->addLayout(siteRow);

    auto* proxies = new QGroupBox(T("Proxies et Firewalls"), this);
    auto* proxyGrid = new QGridLayout(proxies);
    ProxyTypeLabel = new QLabel(T("Type de Proxy"), proxies);
    proxyGrid->addWidget(ProxyTypeLabel, 0, 0);
    auto* proxyButtons = new QWidget(proxies);
    auto* proxyButtonsBox = new QVBoxLayout(proxyButtons);
    proxyButtonsBox->setContentsMargins(0, 0, 0, 0);
    const char* const proxyCaptions[5] = {"Pas de Proxy", "USER Proxy", "LOGIN Proxy", "OPEN Proxy",
                                          "SITE Proxy"};
    for (int i = 0; i < 5; ++i) {
        Proxy[size_t(i)] = new ui::OptionButton(T(proxyCaptions[i]), proxyButtons);
        Proxy[size_t(i)]->setObjectName(QStringLiteral("Proxy%1").arg(i));
        proxyButtonsBox->addWidget(Proxy[size_t(i)]);
    }
    proxyGrid->addWidget(proxyButtons, 1, 0, 4, 1);
    const char* const proxyBoxes[4] = {"Adresse du proxy", "Port du proxy", "Nom d'utilisateur du proxy",
                                       "Mot de passe du proxy"};
    // Addresses of the member pointers, so one loop can create the boxes and still fill the four
    // named members. The order must match proxyBoxes, which supplies the labels.
    std::array<ui::TextBox**, 4> proxyFields = {&txtProxyHost, &txtProxyPort, &txtProxyUsername,
                                                &txtProxyPassword};
    for (int i = 0; i < 4; ++i) {
        *proxyFields[size_t(i)] = new ui::TextBox(proxies);
        (*proxyFields[size_t(i)])->SetMaxLength(255);
        ProxyLabel[size_t(i)] = new QLabel(T(proxyBoxes[i]), proxies);
        proxyGrid->addWidget(ProxyLabel[size_t(i)], i + 1, 1);
        proxyGrid->addWidget(*proxyFields[size_t(i)], i + 1, 2);
    }
    txtProxyHost->setObjectName(QStringLiteral("txtProxyHost"));
    txtProxyPort->setObjectName(QStringLiteral("txtProxyPort"));
    txtProxyUsername->setObjectName(QStringLiteral("txtProxyUsername"));
    txtProxyPassword->setObjectName(QStringLiteral("txtProxyPassword"));
    txtProxyPassword->setEchoMode(QLineEdit::Password);

    OkButton = new QPushButton(T("&Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(T("&Annuler"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(frame1);
    left->addWidget(frame2);
    auto* right = new QVBoxLayout;
    right->addWidget(sources);
    right->addWidget(proxies);
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    for (int i = 0; i < 2; ++i) {
        connect(Option1[size_t(i)], &ui::OptionButton::Click, this, [this, i] { Option1_Click(i); });
        connect(Option2[size_t(i)], &ui::OptionButton::Click, this, [this, i] { Option2_Click(i); });
    }
    for (int i = 0; i < 5; ++i)
        connect(Proxy[size_t(i)], &ui::OptionButton::Click, this, [this, i] { Proxy_Click(i); });
    // A password typed over the placeholder is the user's own.
    for (ui::TextBox* box : {Text[3], Text[8], txtProxyPassword})
        connect(box, &QLineEdit::textEdited, this, [box] { box->setProperty(kSecretProperty, false); });
    connect(OkButton, &QPushButton::clicked, this, &GetInternetAddress::Ok_Click);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // --- The load.
    txtProxyHost->SetText(ProxyHost.trimmed());
    txtProxyPort->SetText(ProxyPort.trimmed());
    txtProxyUsername->SetText(ProxyUserName.trimmed());
    // The same value serves as shown and stored, so the placeholder appears unless the password is
    // empty or the not-set marker.
    ShowPassword(txtProxyPassword, ProxyPassword, ProxyPassword);
    // Proxy type, source and companyDiscounts_ must be in place before ApplyRules, which reads all
    // three to fill and lock the boxes.
    Proxy[size_t(ProxyOption(ProxyMode))]->SetValue(true);
    Option1[IsCompanySite(FirstSiteAddress) ? 1 : 0]->SetValue(true);
    companyDiscounts_ = IsCompanySite(SecondSiteAddress);
    Option2[companyDiscounts_ ? 1 : 0]->SetValue(true);
    ApplyRules(true, true);
    // Kept for Ok_Click, which compares it with the final choice to see whether the user switched
    // sites.
    siteAtLoad_ = UseSecondSite ? 1 : 0;
    Option3[size_t(siteAtLoad_)]->SetValue(true);

    adjustSize();
    // Fixed at the size its controls take.
    ui::ApplyBorderStyle(*this, ui::BorderStyle::FixedDialog, false, false);
    ui::SetTopmost(*this, true);
    ui::CenterOnScreen(*this);
}

// The first option that is on wins. With none on the answer is 0, which for Proxy means no proxy.
int GetInternetAddress::Selected(const ui::OptionButton* const* options, int count) const {
    for (int i = 0; i < count; ++i)
        if (options[i]->Value())
            return i;
    return 0;
}

void GetInternetAddress::ShowPassword(ui::TextBox* box, const QString& shown, const QString& stored) {
    // Only a real secret hides behind the placeholder; the "not set" marker is no secret.
    const bool secret = !shown.isEmpty() && shown == stored && stored != kStars16;
    box->SetText(secret ? kPlaceholder : shown);
    // Written on both outcomes, so a box that held the placeholder earlier stops standing for the
    // secret once it shows plain text.
    box->setProperty(kSecretProperty, secret);
}

// The property decides, not the text: eight asterisks typed by the user count as a new password,
// and a box the user emptied yields an empty one.
QString GetInternetAddress::ValueOf(ui::TextBox* box, const QString& stored) const {
    return box->property(kSecretProperty).toBool() ? stored : box->Text();
}

void GetInternetAddress::ApplyRules(bool siteOne, bool siteTwo) {
    using namespace GetInternetAddressRules;
    const bool company = Option1[1]->Value();
    // FieldRules works from the stored settings, not from the boxes, so a site whose flag is true
    // loses what was typed into it.
    const States s = FieldRules(company, companyDiscounts_, Selected(Proxy.data(), 5), Site1(), Site2());
    const SiteValues stored1 = Site1(), stored2 = Site2();
    for (size_t i = 0; i < 5; ++i) {
        // Pairs the same row of both sites: i = 2 gives Text[3] and Text[8], the password boxes.
        // The tuples hold references into s, stored1 and stored2, so these must stay named locals
        // that outlive the loop.
        const std::array<std::tuple<bool, size_t, const Box&, const QString&>, 2> sites = {
            {{siteOne, i + 1, s.site1[i], stored1[i]}, {siteTwo, i + 6, s.site2[i], stored2[i]}}};
        for (const auto& [apply, n, box, stored] : sites) {
            Text[n]->setEnabled(box.enabled);
            TextLabel[n]->setEnabled(box.enabled);
            // Locking follows the rules even for a site whose text is to be left alone.
            if (!apply)
                continue;
            if (i == 2)
                ShowPassword(Text[n], box.shown, stored);
            else
                Text[n]->SetText(box.shown);
        }
    }
    for (ui::OptionButton* o : Option2)
        o->setEnabled(s.discountOptions);
    for (ui::OptionButton* o : Proxy)
        o->setEnabled(s.proxyOptions);
    ProxyTypeLabel->setEnabled(s.proxyOptions);
    for (ui::TextBox* box : {txtProxyHost, txtProxyPort, txtProxyUsername, txtProxyPassword})
        box->setEnabled(s.proxyBoxes);
    for (QLabel* label : ProxyLabel)
        label->setEnabled(s.proxyBoxes);
    for (ui::OptionButton* o : Option3)
        o->setEnabled(s.siteNumber);
    SiteHint->setEnabled(s.siteNumber);
}

// Going to the public source starts again at site 1. The company source leaves the Option3 choice
// as it was, and ApplyRules merely disables it.
void GetInternetAddress::Option1_Click(int index) {
    if (index == 0)
        Option3[0]->SetValue(true);
    // The site boxes take what the new source shows; typing in the other boxes stays.
    ApplyRules(true, true);
}

// The flag is set first because ApplyRules passes it to FieldRules. Site 1 is not refilled, so
// typing there survives.
void GetInternetAddress::Option2_Click(int index) {
    companyDiscounts_ = index == 1;
    ApplyRules(false, true);
}

// The index is not needed: ApplyRules asks Selected for the proxy type, so the option must already
// be on when Click arrives. With both flags false only enabled states change.
void GetInternetAddress::Proxy_Click(int) {
    ApplyRules(false, false);
}

void GetInternetAddress::Ok_Click() {
    using namespace GetInternetAddressRules;
    bool changed = false;
    const auto storeSite = [&](int first, const SiteValues& stored, std::array<QString*, 5> targets) {
        SiteValues typed;
        for (int i = 0; i < 5; ++i)
            typed[size_t(i)] =
                i == 2 ? ValueOf(Text[size_t(first + i)], stored[2]) : Text[size_t(first + i)]->Text();
        // Compared before the port is normalised, so a site whose boxes still equal the settings
        // is not rewritten.
        if (typed == stored)
            return;
        typed[3] = StoredPort(typed[3]);
        for (size_t i = 0; i < 5; ++i)
            *targets[i] = typed[i];
        changed = true;
    };
    storeSite(1, Site1(),
              {&FirstSiteAddress, &FirstSiteLogin, &FirstSitePassword, &FirstSitePort, &FirstSitePath});
    storeSite(6, Site2(),
              {&SecondSiteAddress, &SecondSiteLogin, &SecondSitePassword, &SecondSitePort, &SecondSitePath});
    const int site = Option3[1]->Value() ? 1 : 0;
    UseSecondSite = site == 1;
    // UseSecondSite has just been overwritten, so the comparison goes against siteAtLoad_.
    changed = changed || site != siteAtLoad_;
    // The new values are worked out before the loop writes, so ValueOf still sees the old
    // ProxyPassword. Trimming applies to a kept secret too, so one with outer spaces counts as
    // changed.
    const std::array<std::pair<QString*, QString>, 4> proxy = {{
        {&ProxyHost, txtProxyHost->Text().trimmed()},
        {&ProxyPort, txtProxyPort->Text().trimmed()},
        {&ProxyUserName, txtProxyUsername->Text().trimmed()},
        {&ProxyPassword, ValueOf(txtProxyPassword, ProxyPassword).trimmed()},
    }};
    for (const auto& [stored, typed] : proxy) {
        changed = changed || *stored != typed;
        *stored = typed;
    }
    const QString mode = QString::fromLatin1(kProxyModes[size_t(Selected(Proxy.data(), 5))]);
    // An unknown stored keyword was shown as option 0, so Ok replaces it with "NOPROXY" and that
    // counts as a change.
    changed = changed || ProxyMode != mode;
    ProxyMode = mode;
    if (changed)
        Wendrix::SaveSettings();
    // Set even when nothing changed: it tells that the dialog was confirmed, not that settings
    // were saved.
    DialogText1 = QStringLiteral("OK");
    accept();
}
