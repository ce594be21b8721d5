/*
 * Shows and changes how the program's HTTP clients reach the network: proxy mode, proxies,
 * exceptions, saved proxy credentials and older TLS versions. The form keeps no draft: a mode, the
 * TLS box or a deletion goes straight to the shared configuration FConfig, and Afficher then
 * rereads that configuration into the controls. Afficher also runs on change notices, through a
 * small subscriber that lives as long as the form. The constructor's order counts: the controls
 * are built, the configuration is checked and shown, and the subscription comes last. Copying to
 * the system settings is done here or handed to another instance, depending on who owns the
 * settings folder. If asked for, a search for other configurations starts once, after the form is
 * first shown.
 */
#include "console/security/FicheConfigClientsHttp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVInfoColonneClientGraphique.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/security/ChoixConfigClientsHttp.h"
#include "console/security/ResultatsTestsConfigClientsHttp.h"
#include "console/shell/ConfigAdminWindows.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/forms/KVFichePatience.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVIconeBouclier.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Format.h"
#include "framework/http/SessionsClientsHttp.h"
#include "framework/http/ThreadConfigClientsHttp.h"
#include "framework/transport/ClientHttp.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(TFicheConfigClientsHttp)

namespace
{
// Held in a function-local static, so it is built at first use whatever the start-up order of
// other globals. It is returned by reference, because SetObservateurOuverture and
// NotifierOuverture must work on the same object.
std::function<void(TFicheConfigClientsHttp*)>& ObservateurConfigClientsHttp()
{
  static std::function<void(TFicheConfigClientsHttp*)> observateur;
  return observateur;
}

// Joins with ", " between entries: "a" and "b" give "a, b". An empty table gives an empty string,
// which lets the field show its empty text instead. The separator depends on the result so far, so
// an empty first entry leaves no leading comma.
std::string JoindreExceptions(const TypeTabChaines& ATab)
{
  std::string r;
  for (const auto& t : ATab) r += (r.empty() ? "" : ", ") + t;
  return r;
}

std::string LibelleAccesDirect()
{
  return Format(LoadResString(FicheConfigClientsHttp_RS_Libelle_S),
                {LoadResString(FicheConfigClientsHttp_RS_ServeursAccesDirect)});
}
}  // namespace

// The configuration's changes reach the form through its subscription.
class TFicheConfigClientsHttp::TAbonne : public TInterfacedObject, public virtual IAbonneChangementConfigClientsHttp
{
  KV_CLASSE(TAbonne, TInterfacedObject)
  KV_INTERFACES(IAbonneChangementConfigClientsHttp)
  explicit TAbonne(TFicheConfigClientsHttp* AFiche) : FFiche(AFiche) {}
  // The notice does not say what changed, so the whole form is reread. This cannot loop back into
  // the configuration, since Afficher sets the radio buttons and the box without firing their
  // click handlers.
  void SurChangementConfig() override { FFiche->Afficher(); }

private:
  TFicheConfigClientsHttp* FFiche;  // unsubscribes before it goes
};
KV_CLASSE_IMPL(TFicheConfigClientsHttp::TAbonne)

// The credentials list's one column: the proxy of each data row, as plain text.
class TFicheConfigClientsHttp::TInfoColProxyAvecAuth : public TKVInfoColonneClientGraphique
{
  KV_CLASSE(TInfoColProxyAvecAuth, TKVInfoColonneClientGraphique)
  TInfoColProxyAvecAuth(TKVSkinListe& AListe, const std::string& ANom, std::int32_t ALargeur, const std::string& AHint)
      : TKVInfoColonneClientGraphique(AListe, ANom, ALargeur, AHint)
  {
  }
  // Set by Construire right after the column is created. While it is null, data cells are left
  // undrawn.
  TFicheConfigClientsHttp* Fiche = nullptr;

  void DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState) override
  {
    TKovalinListe* g = Grille();
    if (!g || !Fiche) return;
    // Grid rows count the title row, data indexes do not: with one fixed row, grid row 1 is proxy
    // 0, and row 0 gives -1, which the range test rejects. The same test covers a repaint that
    // comes while the row count and the proxy list differ.
    const std::int32_t l = ARow - g->FixedRows();
    const TypeTabChaines& p = Fiche->ProxiesAvecInfoAuth();
    if (l < 0 || l >= static_cast<std::int32_t>(p.size())) return;
    Ecrire(*g, p[static_cast<std::size_t>(l)], ARect, false);
  }
  void DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect, TListORBDrawState) override
  {
    if (TKovalinListe* g = Grille()) Ecrire(*g, LoadResString(FicheConfigClientsHttp_RS_ColonneProxyAvecAuth), ARect, true);
  }

private:
  static void Ecrire(TKovalinListe& AGrille, const std::string& ATexte, const TRect& ARect, bool AGras)
  {
    TCanvas& canvas = AGrille.GetCanvasCourant();
    if (AGras) canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
    TRect r = ARect;
    r.Left += AGrille.GetMargeCellule();
    // A clear brush keeps the background already painted behind the text. DT_NOPREFIX draws an "&"
    // in a proxy as it is, and DT_END_ELLIPSIS shortens a text too wide for the column.
    canvas.Brush().Style = bsClear;
    canvas.DrawText(ATexte, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
};
KV_CLASSE_IMPL(TFicheConfigClientsHttp::TInfoColProxyAvecAuth)

TFicheConfigClientsHttp::TFicheConfigClientsHttp(QObject* AOwner, IConfigClientsHttp* AConfig, IAttente* AAttente,
                                                 bool ARechercherALAffichage)
    : TKVSkinForm(AOwner, LoadResString(FicheConfigClientsHttp_RS_Titre), 1),
      FConfig(AConfig),
      FAttente(AAttente),
      FRechercherALAffichage(ARechercherALAffichage)
{
  SetMaximiser(false);
  // No registry views to compare here: one caption, and no 32-bit settings to copy.
  FCaptionConfigSysteme = LoadResString(FicheConfigClientsHttp_RS_ConfigSysteme);
  // Must come before Afficher, which writes into the controls through pointers that are set here.
  Construire();
  // Done before subscribing, so this first check cannot call back into the form; the explicit
  // Afficher below shows its outcome.
  FConfig->VerifierChangementConfig(true);
  Afficher();
  // Kept in a member so that the destructor can hand the very same subscriber back to Desabonner.
  FAbonne = TRef<IAbonneChangementConfigClientsHttp>(NouveauRef<TAbonne>(this).get());
  FConfig->Abonner(FAbonne.get());
}

// The subscriber holds a bare pointer to the form, so it has to be withdrawn here: a later change
// would otherwise call Afficher on a destroyed form. FConfig is still alive in the destructor's
// body, as members go after it.
TFicheConfigClientsHttp::~TFicheConfigClientsHttp() { FConfig->Desabonner(FAbonne.get()); }

// Builds the form from top to bottom: the order of the additions to the main layout is the order
// on the screen. Widgets get a parent when created, and Qt deletes them with it, so nothing is
// freed by hand. Called once, from the constructor.
void TFicheConfigClientsHttp::Construire()
{
  resize(620, 600);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(10, 10, 10, 10);
  principal->setSpacing(4);
  auto titre = [&](const char* ANom, const TResourceString& ATexte) {
    auto* t = new TKVCustomPanelTitre(this);
    t->setObjectName(ANom);
    t->SetCaption(LoadResString(ATexte));
    t->setMinimumHeight(26);
    principal->addWidget(t);
    return t;
  };
  // The mode is captured by value, so each button carries its own and they share ChoisirMode as
  // their handler.
  auto radio = [&](const char* ANom, const std::string& ATexte, TypeGenreConfigProxyClientsHttp AGenre) {
    auto* r = new TKVRadioButton(this);
    r->setObjectName(ANom);
    r->SetCaption(ATexte);
    r->setMinimumHeight(22);
    r->SetOnClick([this, AGenre](TObject*) { ChoisirMode(AGenre); });
    principal->addWidget(r);
    return r;
  };
  // The left margin of 24 sets the group in under its radio button. Column 0 takes labels, column
  // 1 the fields and the spare width, column 2 the "..." buttons.
  auto groupe = [&](const char* ANom) {
    auto* g = new QWidget(this);
    g->setObjectName(ANom);
    auto* grille = new QGridLayout(g);
    grille->setContentsMargins(24, 0, 0, 6);
    grille->setHorizontalSpacing(6);
    grille->setVerticalSpacing(3);
    grille->setColumnStretch(1, 1);
    principal->addWidget(g);
    return g;
  };
  // Adds one label and field row to a group made by groupe, which is what makes the cast to
  // QGridLayout valid. With a null ABouton the row has no button, as for the system settings,
  // which are only displayed here; otherwise the new button is returned through it for the caller
  // to connect.
  auto ligne = [&](QWidget* AGroupe, int ARang, const char* ANomLibelle, const std::string& ALibelle,
                   const char* ANomChamp, const TResourceString& AVide, TKVButton** ABouton, const char* ANomBouton) {
    auto* grille = static_cast<QGridLayout*>(AGroupe->layout());
    auto* l = new TKVLabel(AGroupe);
    l->setObjectName(ANomLibelle);
    l->SetCaption(ALibelle);
    grille->addWidget(l, ARang, 0);
    auto* e = new TKVEdit(AGroupe);
    e->setObjectName(ANomChamp);
    e->SetReadOnly(true);
    e->SetEmptyText(LoadResString(AVide));
    // Lets eventFilter see a double click on the field and treat it like its "..." button. The
    // system fields get the filter too, but match none of its cases.
    e->installEventFilter(this);
    grille->addWidget(e, ARang, 1);
    if (ABouton)
    {
      auto* b = new TKVButton(AGroupe);
      b->setObjectName(ANomBouton);
      b->SetCaption("...");
      b->setFixedWidth(30);
      grille->addWidget(b, ARang, 2);
      *ABouton = b;
    }
    return e;
  };

  FPtChoixProxy = titre("ptChoixProxy", FicheConfigClientsHttp_RS_ChoixProxy);
  FRbConfigSysteme = radio("rbConfigSysteme", FCaptionConfigSysteme, gcpConfigSysteme);
  FGpConfigSysteme = groupe("gpConfigSysteme");
  FEdProxyHttpSysteme = ligne(FGpConfigSysteme, 0, "lbProxyHttpSysteme", LoadResString(FicheConfigClientsHttp_RS_PourHttp),
                              "edProxyHttpSysteme", FicheConfigClientsHttp_RS_PasDeServeurProxy, nullptr, nullptr);
  FEdProxyHttpsSysteme = ligne(FGpConfigSysteme, 1, "lbProxyHttpsSysteme",
                               LoadResString(FicheConfigClientsHttp_RS_PourHttps), "edProxyHttpsSysteme",
                               FicheConfigClientsHttp_RS_PasDeServeurProxy, nullptr, nullptr);
  FEdTabExceptionsProxiesSysteme = ligne(FGpConfigSysteme, 2, "lbTabExceptionsProxiesSysteme", LibelleAccesDirect(),
                                         "edTabExceptionsProxiesSysteme", FicheConfigClientsHttp_RS_AucunServeur,
                                         nullptr, nullptr);
  // The 32-bit settings of another platform: never here.
  FBtnNetsh = new TKVButton(FGpConfigSysteme);
  // Created although it stays hidden, because Afficher hides it through this pointer at every
  // refresh.
  FBtnNetsh->setObjectName("btnNetsh");
  FBtnNetsh->hide();
  static_cast<QGridLayout*>(FGpConfigSysteme->layout())->addWidget(FBtnNetsh, 3, 1);

  FRbConfigKovalin = radio("rbConfigKovalin", LoadResString(FicheConfigClientsHttp_RS_ConfigKovalin), gcpConfigKovalin);
  FGpConfigKovalin = groupe("gpConfigKovalin");
  FEdProxyHttpKovalin = ligne(FGpConfigKovalin, 0, "lbProxyHttpKovalin", LoadResString(FicheConfigClientsHttp_RS_PourHttp),
                              "edProxyHttpKovalin", FicheConfigClientsHttp_RS_PasDeServeurProxy, &FBtnProxyHttpKovalin,
                              "btnProxyHttpKovalin");
  FEdProxyHttpsKovalin = ligne(FGpConfigKovalin, 1, "lbProxyHttpsKovalin",
                               LoadResString(FicheConfigClientsHttp_RS_PourHttps), "edProxyHttpsKovalin",
                               FicheConfigClientsHttp_RS_PasDeServeurProxy, &FBtnProxyHttpsKovalin,
                               "btnProxyHttpsKovalin");
  FEdTabExceptionsProxiesKovalin = ligne(FGpConfigKovalin, 2, "lbTabExceptionsProxiesKovalin", LibelleAccesDirect(),
                                         "edTabExceptionsProxiesKovalin", FicheConfigClientsHttp_RS_AucunServeur,
                                         &FBtnTabExceptionsProxiesKovalin, "btnTabExceptionsProxiesKovalin");
  FBtnCopier = new TKVButton(FGpConfigKovalin);
  FBtnCopier->setObjectName("btnCopierConfigKovalinVersConfigSysteme");
  FBtnCopier->SetCaption(LoadResString(FicheConfigClientsHttp_RS_CopierVersSysteme));
  {
    // The stretch after the button keeps it at its natural width; placed straight in the grid, it
    // could be widened with the field column.
    auto* rang = new QHBoxLayout();
    rang->addWidget(FBtnCopier);
    rang->addStretch(1);
    static_cast<QGridLayout*>(FGpConfigKovalin->layout())->addLayout(rang, 3, 1, 1, 2);
  }

  FRbUrlConfigProxies = radio("rbUrlConfigProxies", LoadResString(FicheConfigClientsHttp_RS_UrlConfig), gcpUrlConfig);
  FGpUrlConfigProxies = groupe("gpUrlConfigProxies");
  {
    auto* grille = static_cast<QGridLayout*>(FGpUrlConfigProxies->layout());
    FEdUrlConfigProxies = new TKVEdit(FGpUrlConfigProxies);
    FEdUrlConfigProxies->setObjectName("edUrlConfigProxies");
    FEdUrlConfigProxies->SetReadOnly(true);
    FEdUrlConfigProxies->SetEmptyText(LoadResString(FicheConfigClientsHttp_RS_AdresseADefinir));
    FEdUrlConfigProxies->installEventFilter(this);
    grille->addWidget(FEdUrlConfigProxies, 0, 0, 1, 2);
    FBtnUrlConfigProxies = new TKVButton(FGpUrlConfigProxies);
    FBtnUrlConfigProxies->setObjectName("btnUrlConfigProxies");
    FBtnUrlConfigProxies->SetCaption("...");
    FBtnUrlConfigProxies->setFixedWidth(30);
    grille->addWidget(FBtnUrlConfigProxies, 0, 2);
  }
  FRbWpad = radio("rbWpad", LoadResString(FicheConfigClientsHttp_RS_Wpad), gcpWpad);

  FPtAuthentification = titre("ptAuthentification", FicheConfigClientsHttp_RS_Authentification);
  FLstProxiesAvecInfoAuth = new TKVSkinListe(this);
  FLstProxiesAvecInfoAuth->SetName("lstProxiesAvecInfoAuth");
  FLstProxiesAvecInfoAuth->SetORBOptions(TORBOptions{AvecMultiSelec});
  // The fixed row is the title. Code that turns a grid row into an index of FProxiesAvecInfoAuth
  // must subtract FixedRows() first.
  FLstProxiesAvecInfoAuth->SetFixedRows(1);
  FLstProxiesAvecInfoAuth->SetScrollBars(ssVertical);
  {
    auto& c = TKVInfoColonneClientGraphique::CreateNom<TInfoColProxyAvecAuth>(*FLstProxiesAvecInfoAuth, nullptr, "Proxy",
                                                                              560, "");
    c.Fiche = this;
  }
  FLstProxiesAvecInfoAuth->SetAvecBouton(bPoubelle, true);
  FLstProxiesAvecInfoAuth->SetOnBoutonPoubelleClick([this](TObject*) { SupprimerInfoAuthSelectionnees(); });
  // Gives the proxy's text for a data row, and an empty string for the title row or a row past the
  // end of the list.
  FLstProxiesAvecInfoAuth->SetOnDragTitle([this](TObject*, std::int32_t, std::int32_t ARow) {
    const std::int32_t l = ARow - FLstProxiesAvecInfoAuth->FixedRows();
    return l >= 0 && l < static_cast<std::int32_t>(FProxiesAvecInfoAuth.size())
               ? FProxiesAvecInfoAuth[static_cast<std::size_t>(l)]
               : std::string();
  });
  // Four rows high, the title row above them.
  FLstProxiesAvecInfoAuth->setFixedHeight(6 * FLstProxiesAvecInfoAuth->DefaultRowHeight() + 4);
  principal->addWidget(FLstProxiesAvecInfoAuth);

  FPtAnciennesVersionsTLS = titre("ptAnciennesVersionsTLS", FicheConfigClientsHttp_RS_SecuriteHttps);
  FCbAnciennesVersionsTLS = new TKVCheckBox(this);
  FCbAnciennesVersionsTLS->setObjectName("cbAnciennesVersionsTLS");
  FCbAnciennesVersionsTLS->SetCaption(LoadResString(FicheConfigClientsHttp_RS_AnciennesVersionsTLS));
  FCbAnciennesVersionsTLS->setMinimumHeight(22);
  FCbAnciennesVersionsTLS->SetOnClick([this](TObject*) { cbAnciennesVersionsTLSClick(); });
  principal->addWidget(FCbAnciennesVersionsTLS);
  principal->addStretch(1);

  auto* boutons = new QHBoxLayout();
  FBtnTester = new TKVButton(this);
  FBtnTester->setObjectName("btnTester");
  FBtnTester->SetCaption(LoadResString(FicheConfigClientsHttp_RS_Tester));
  boutons->addWidget(FBtnTester);
  boutons->addStretch(1);
  FBtnFermer = new TKVButton(this);
  FBtnFermer->setObjectName("btnFermer");
  FBtnFermer->SetCaption(LoadResString(FicheConfigClientsHttp_RS_Fermer));
  boutons->addWidget(FBtnFermer);
  principal->addLayout(boutons);

  connect(FBtnProxyHttpKovalin, &QPushButton::clicked, this, [this] { btnProxyHttpKovalinClick(); });
  connect(FBtnProxyHttpsKovalin, &QPushButton::clicked, this, [this] { btnProxyHttpsKovalinClick(); });
  connect(FBtnTabExceptionsProxiesKovalin, &QPushButton::clicked, this, [this] { btnTabExceptionsProxiesKovalinClick(); });
  connect(FBtnUrlConfigProxies, &QPushButton::clicked, this, [this] { btnUrlConfigProxiesClick(); });
  connect(FBtnCopier, &QPushButton::clicked, this, [this] { btnCopierConfigKovalinVersConfigSystemeClick(); });
  connect(FBtnTester, &QPushButton::clicked, this, [this] { btnTesterClick(); });
  // Closing is not a confirmation: choices made in the form have already gone to the
  // configuration, so there is nothing to apply or cancel. The result also tells
  // RechercheALAffichage that the form has been closed.
  connect(FBtnFermer, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });

  // The copy goes through the instance that runs as root: the shield says so.
  if (CopieParInstanceElevee())
  {
    TBitmap bouclier;
    if (TBitmapHelper::LoadShieldIcon(bouclier))
      FBtnCopier->setIcon(QIcon(QPixmap::fromImage(bouclier.Image())));
    else
      FBtnCopier->SetCaption("\xF0\x9F\x9B\xA1 " + FBtnCopier->Caption());  // the shield character
    // The shield is decided once, at construction. The click on the copy button asks
    // CopieParInstanceElevee again, so the route taken follows the folder's owner at that moment.
    FBouclier = true;
  }
}

void TFicheConfigClientsHttp::ColorerChamps()
{
  const TypeGenreConfigProxyClientsHttp genre = FConfig->GenreConfigProxy();
  // The system fields keep the inactive colour in every mode, even when the system settings are
  // the ones in use, since they cannot be edited here.
  for (TKVEdit* e : {FEdProxyHttpSysteme, FEdProxyHttpsSysteme, FEdTabExceptionsProxiesSysteme}) ColorerChamp(e, false);
  for (TKVEdit* e : {FEdProxyHttpKovalin, FEdProxyHttpsKovalin, FEdTabExceptionsProxiesKovalin})
    ColorerChamp(e, genre == gcpConfigKovalin);
  ColorerChamp(FEdUrlConfigProxies, genre == gcpUrlConfig);
}

void TFicheConfigClientsHttp::ColorerChamp(TKVEdit* AChamp, bool AActif)
{
  // The window's colour while its mode is chosen, the theme's inactive one otherwise.
  AChamp->SetColor(CouleurFondEdition(!AActif));
  // The colour is also put in the palette's Base role, which Qt uses as the background of text
  // entry fields.
  QPalette p = AChamp->palette();
  p.setColor(QPalette::Base, EnQColor(AChamp->Color()));
  AChamp->setPalette(p);
}

// Rereads the whole configuration into the controls. It may be called at any time after Construire
// and as often as needed: it replaces what is shown and adds nothing, so a repeated call after a
// notice does no harm.
void TFicheConfigClientsHttp::Afficher()
{
  const TypeGenreConfigProxyClientsHttp genre = FConfig->GenreConfigProxy();
  FRbConfigSysteme->SetCaption(FCaptionConfigSysteme);
  FBtnNetsh->hide();
  // The four buttons are set from the one mode, so at most one ends up checked. Going through
  // SetCheckedSansClic matters: a click handler would call ChoisirMode, which calls Afficher
  // again.
  FRbConfigSysteme->SetCheckedSansClic(genre == gcpConfigSysteme);
  FRbConfigKovalin->SetCheckedSansClic(genre == gcpConfigKovalin);
  FRbUrlConfigProxies->SetCheckedSansClic(genre == gcpUrlConfig);
  FRbWpad->SetCheckedSansClic(genre == gcpWpad);

  FEdProxyHttpSysteme->setText(QString::fromStdString(FConfig->ProxyHttpSysteme()));
  FEdProxyHttpsSysteme->setText(QString::fromStdString(FConfig->ProxyHttpsSysteme()));
  FEdTabExceptionsProxiesSysteme->setText(QString::fromStdString(JoindreExceptions(FConfig->TabExceptionsProxiesSysteme())));
  FEdProxyHttpKovalin->setText(QString::fromStdString(FConfig->ProxyHttpKovalin()));
  FEdProxyHttpsKovalin->setText(QString::fromStdString(FConfig->ProxyHttpsKovalin()));
  FEdTabExceptionsProxiesKovalin->setText(QString::fromStdString(JoindreExceptions(FConfig->TabExceptionsProxiesKovalin())));
  FEdUrlConfigProxies->setText(QString::fromStdString(FConfig->UrlConfigProxies()));

  // Editing buttons follow the mode. With gcpUrlConfig, the three Kovalin buttons are disabled and
  // the address button enabled; with gcpWpad or gcpConfigSysteme, all four are disabled and the
  // seven fields take the inactive colour.
  const bool kovalin = genre == gcpConfigKovalin, url = genre == gcpUrlConfig;
  FBtnProxyHttpKovalin->setEnabled(kovalin);
  FBtnProxyHttpsKovalin->setEnabled(kovalin);
  FBtnTabExceptionsProxiesKovalin->setEnabled(kovalin);
  FBtnUrlConfigProxies->setEnabled(url);
  ColorerChamps();

  // When the system decides the TLS versions, the box is disabled and shown unchecked even if
  // AnciennesVersionsTLS() is true; the stored setting itself is not touched.
  const bool tlsSysteme = FConfig->UtiliserVersionsTLSDuSysteme();
  FCbAnciennesVersionsTLS->setEnabled(!tlsSysteme);
  FCbAnciennesVersionsTLS->SetCheckedSansClic(!tlsSysteme && FConfig->AnciennesVersionsTLS());

  // This copy is what grid rows refer to when they are dragged or deleted, so it must be replaced
  // together with the row count: three proxies and one fixed row make four rows.
  FProxiesAvecInfoAuth = FConfig->GetTabProxiesAvecInfoAuth();
  TKVSkinListe& l = *FLstProxiesAvecInfoAuth;
  l.SetRowCount(l.FixedRows() + static_cast<std::int32_t>(FProxiesAvecInfoAuth.size()));
  // With no credentials there is nothing to delete, so the bin is disabled and a message takes the
  // place of the rows.
  if (TKVFlatBoutonImage* b = l.GetBoutonInterne(bPoubelle)) b->setEnabled(!FProxiesAvecInfoAuth.empty());
  l.GetZoneLibre().SetCaption(FProxiesAvecInfoAuth.empty() ? LoadResString(FicheConfigClientsHttp_RS_AucunAuthentifiant)
                                                           : std::string());
  l.GetZoneLibre().SetVisible(FProxiesAvecInfoAuth.empty());
  l.update();
  update();
}

// Only a TSessionsClientsHttp that has a configuration thread can name the folder. In the other
// cases the result is empty, which CopieParInstanceElevee takes as "copy from here".
std::string TFicheConfigClientsHttp::DossierConfigSysteme() const
{
  if (auto* s = dynamic_cast<TSessionsClientsHttp*>(FConfig.get()))
    if (TThreadConfigClientsHttp* t = s->ThreadConfig()) return t->NomDossier();
  return std::string();
}

bool TFicheConfigClientsHttp::CopieParInstanceElevee() const
{
  if (EstAdministrateurConsole()) return false;
  const std::string dossier = DossierConfigSysteme();
  struct stat s{};
  // A folder still to create is made by the user himself.
  if (dossier.empty() || ::stat(dossier.c_str(), &s) != 0) return false;
  // The owner decides: a folder owned by user 0 while this process runs as user 1000 gives true,
  // and a folder owned by user 1000 gives false.
  return s.st_uid != ::geteuid();
}

void TFicheConfigClientsHttp::ChoisirMode(TypeGenreConfigProxyClientsHttp AGenre)
{
  FConfig->SetGenreConfigProxy(AGenre);
  // A choice that changes nothing brings no notification: the buttons show the truth.
  Afficher();
}

void TFicheConfigClientsHttp::btnProxyHttpKovalinClick()
{
  // The button is disabled in other modes, but a double click on the field also arrives here
  // through eventFilter, so the mode has to be tested again.
  if (!FRbConfigKovalin->Checked()) return;
  // The last argument tells the two proxies apart: false for HTTP here, true for HTTPS in the next
  // method.
  ChoisirProxy(FEdProxyHttpKovalin, FConfig.get(), FAttente, false);
}

void TFicheConfigClientsHttp::btnProxyHttpsKovalinClick()
{
  if (!FRbConfigKovalin->Checked()) return;
  ChoisirProxy(FEdProxyHttpsKovalin, FConfig.get(), FAttente, true);
}

void TFicheConfigClientsHttp::btnTabExceptionsProxiesKovalinClick()
{
  if (!FRbConfigKovalin->Checked()) return;
  ChoisirExceptionsProxies(FEdTabExceptionsProxiesKovalin, FConfig.get());
}

void TFicheConfigClientsHttp::btnUrlConfigProxiesClick()
{
  if (!FRbUrlConfigProxies->Checked()) return;
  ChoisirUrlConfigProxies(FEdUrlConfigProxies, FConfig.get(), FAttente);
}

void TFicheConfigClientsHttp::btnCopierConfigKovalinVersConfigSystemeClick()
{
  // Without need of the other instance, the copy is made directly and the method ends here; the
  // rest only prepares the handover.
  if (!CopieParInstanceElevee())
  {
    FConfig->CopierConfigKovalinVersConfigSysteme();
    return;
  }
  TypeParamConfigAdminWindows p;
  p.Titre = Caption();
  p.ChangerConfigHttpSysteme = true;
  // The other instance writes the file before it ends: the configuration rereads it then,
  // if the form is still there to show it.
  QPointer<TFicheConfigClientsHttp> fiche(this);
  // The callback ignores its bool: the system settings are reread whatever the other instance
  // reports.
  OuvrirConfigAdminWindows(this, p, Supports<IExecuteurRequetesHttp>(FConfig.get()).get(), [fiche](bool) {
    if (!fiche) return;
    fiche->FConfig->NotifierChangementConfigSystemeWin32();
    fiche->FConfig->VerifierChangementConfig(true);
  });
}

void TFicheConfigClientsHttp::btnTesterClick() { TesterConfigCourante(FBtnTester, FConfig.get(), FAttente); }

void TFicheConfigClientsHttp::cbAnciennesVersionsTLSClick()
{
  FConfig->SetAnciennesVersionsTLS(FCbAnciennesVersionsTLS->Checked());
}

// Collects the names first and deletes them in one call afterwards. Deleting inside the loop could
// bring a notice, and Afficher would then replace FProxiesAvecInfoAuth while its indexes are still
// in use.
void TFicheConfigClientsHttp::SupprimerInfoAuthSelectionnees()
{
  TypeTabChaines tab;
  const std::int32_t fixes = FLstProxiesAvecInfoAuth->FixedRows();
  for (const std::uint32_t r : FLstProxiesAvecInfoAuth->GetSelection())
  {
    // Converted to signed before subtracting: row 0 with one fixed row gives -1 and is skipped,
    // where unsigned arithmetic would wrap to 4294967295. Row 2 gives index 1, the second proxy.
    const std::int32_t l = static_cast<std::int32_t>(r) - fixes;
    if (l >= 0 && l < static_cast<std::int32_t>(FProxiesAvecInfoAuth.size()))
      tab.push_back(FProxiesAvecInfoAuth[static_cast<std::size_t>(l)]);
  }
  // With nothing usable selected, the configuration is not called at all.
  if (tab.empty()) return;
  FConfig->SupprimerInfoAuthDeProxies(tab);
  Afficher();
}

// Makes a double click on an editable setting's field act like its "..." button. Other events, and
// double clicks on the system fields, go on to the base class.
bool TFicheConfigClientsHttp::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::MouseButtonDblClick)
  {
    if (AObjet == FEdProxyHttpKovalin)
      btnProxyHttpKovalinClick();
    else if (AObjet == FEdProxyHttpsKovalin)
      btnProxyHttpsKovalinClick();
    else if (AObjet == FEdTabExceptionsProxiesKovalin)
      btnTabExceptionsProxiesKovalinClick();
    else if (AObjet == FEdUrlConfigProxies)
      btnUrlConfigProxiesClick();
    else
      return TKVSkinForm::eventFilter(AObjet, AEvenement);
    // The event is consumed, so the field does not also handle the double click by selecting text.
    return true;
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

void TFicheConfigClientsHttp::Ouvrir(QWidget* AProprietaire, IConfigClientsHttp* AConfig, IAttente* AAttente,
                                     bool ARechercherALAffichage)
{
  // The form belongs to this pointer and is destroyed when the method ends, also if ShowModal
  // throws.
  std::unique_ptr<TFicheConfigClientsHttp> fiche(
      TKVCustomForm::Creer<TFicheConfigClientsHttp>(AProprietaire, AConfig, AAttente, ARechercherALAffichage));
  // Has to come before ShowModal, which returns only once the form is closed.
  NotifierOuverture(fiche.get());
  fiche->ShowModal();
}

// Replaces the previous observer; passing an empty function removes it.
void TFicheConfigClientsHttp::SetObservateurOuverture(std::function<void(TFicheConfigClientsHttp*)> AObservateur)
{
  ObservateurConfigClientsHttp() = std::move(AObservateur);
}

void TFicheConfigClientsHttp::NotifierOuverture(TFicheConfigClientsHttp* AFiche)
{
  // Tested first because calling an empty std::function throws std::bad_function_call.
  if (ObservateurConfigClientsHttp()) ObservateurConfigClientsHttp()(AFiche);
}

void TFicheConfigClientsHttp::showEvent(QShowEvent* AEvenement)
{
  TKVSkinForm::showEvent(AEvenement);
  // The skin, applied since, gave the read-only fields its own colour.
  ColorerChamps();
  // A form can receive several show events, for instance when hidden and shown again; the flag
  // limits the search to the first. It is set before the call is posted, so a second show event
  // cannot queue another.
  if (!FRechercherALAffichage || FRechercheLancee) return;
  FRechercheLancee = true;
  // Posted: the search waits with the loop running, once the form is on the screen.
  QMetaObject::invokeMethod(this, [this] { RechercheALAffichage(); }, Qt::QueuedConnection);
}

void TFicheConfigClientsHttp::RechercheALAffichage()
{
  // Lets waiting events run first, such as painting the form or a click that closes it, which is
  // why the modal result is read only after this.
  QCoreApplication::processEvents();
  // Closed before its turn came: no search.
  if (ModalResult() != mrNone) return;
  try
  {
    TypeTabPropositionsModifConfigClientsHttp propositions;
    {
      TRef<IProgression> patience = AfficherPatience(TKVPatienceOptions{KVPOInfinie}, std::string());
      patience->Afficher();
      // Hides the waiting window when the inner block ends, also when the search throws. It is
      // declared after patience, so it is destroyed first and its bare pointer is still valid.
      struct TFermeture
      {
        IProgression* P;
        ~TFermeture() { P->Masquer(); }
      } fermeture{patience.get()};
      FConfig->RechercherAutresConfigs(propositions, FAttente);
    }
    // Reached only if the search returned normally; after an exception FPropositions and
    // FRechercheTerminee keep their former values.
    FPropositions = propositions;
    FRechercheTerminee = true;
    // The waiting window is already hidden here. The result is tested again because the form may
    // have been closed during the search, and proposals must not open over a form that is going
    // away.
    if (!propositions.empty() && ModalResult() == mrNone) AfficherPropositions(this, FConfig.get(), propositions);
  }
  catch (const std::exception& e)
  {
    // Shown to the user and stopped here, since this method is called from Qt's event loop,
    // through which exceptions must not pass.
    SignalerMessageSimple(e.what(), "");
  }
}
