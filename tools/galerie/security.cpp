// The gallery's pages of console/security (registered below, in the order the driver runs them).
#include <QApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/administration/PieceJointeJournalEvenement.h"
#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "console/html/correction/I_SpellRichEditDialog.h"
#include "console/lists/selection/KVSelec.h"
#include "console/mail/CourrierAssistanceUtile.h"
#include "console/mail/FicheCourrierAssistance.h"
#include "console/mail/SessionsClientsHttpAppGraphique.h"
#include "console/security/AffichageListeUtilisateurConnecte.h"
#include "console/security/ChoixConfigClientsHttp.h"
#include "console/security/FicheAjoutePlageIP.h"
#include "console/security/FicheConfigClientsHttp.h"
#include "console/security/FicheDelegationsAuthentification.h"
#include "console/security/FicheSaisieLibellesServeurAdministre.h"
#include "console/security/FrameUtilisateurConnecte.h"
#include "console/security/I_ServiceInfosServeur.h"
#include "console/security/MetadataDelegation.h"
#include "console/security/ResultatsTestsConfigClientsHttp.h"
#include "console/security/ServicesDelegations.h"
#include "console/security/StockageDelegationsAuthentification.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "console/widgets/KVTelephones.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/http/ProxyParDefautMachine.h"
#include "tools/SiteAssistanceSimule.h"
#include "tools/galerie/Galerie.h"
#include "tools/galerie/PieceJointeGalerie.h"

namespace galerie
{
namespace
{
// --- securite/utilisateurs connectes: the connected-users screen with its pictures and menu ---
namespace galerie_securite_utilisateurs
{
// The application's own session.
const TGUID PROPRE = TGUID::Parse("{00000009-0000-0000-0000-000000000000}");

// The main server's answer: a client in exclusive use, a relay with two clients (one whose
// state forbids exclusive use), the web server, the console's own session.
class InfosServeurSecurite : public TObjetInterfacable, public virtual IServiceInfosServeur
{
public:
  KV_INTERFACES(IServiceInfosServeur)
  using Heritee = TObjetInterfacable;
  InfosServeurSecurite() : TObjetInterfacable(true) {}
  // Ignores the filter and gives six rows built by the local lambda, then adjusts some of them by
  // position. Connection times are counted back from the moment of the call, so the ages stay the
  // same from one run to the next while the dates move. A row's parent relay is expressed only
  // through APasserelle: rows 2, 3 and 4 share the same identifier.
  void GetInfosClientsConnectes(const TypeFiltresAffSession&, bool& AExclusif, TAffUtilisateurConnecteDynArray& ALignes) override
  {
    AExclusif = false;
    const TGUID relais = TGUID::Parse("{A0000000-0000-0000-0000-0000000000A1}");
    const TDateTime maintenant = MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false);
    auto ligne = [&](int N, const char* AIdentite, const char* APoste, const TGUID& APasserelle, TypeGenreApplicationKovalin AClient,
                     TypeProduitKovalin AProduit, double AHeures) {
      TypeAffUtilisateurConnecte l;
      // N goes into the first field of the session identifier alone, so the numbers given below
      // must differ from one another for the rows to stay distinct sessions.
      l.IdSession.D1 = static_cast<std::uint32_t>(N);
      l.StrIdentite = AIdentite;
      l.Poste = APoste;
      l.IdentifiantPasserelle = APasserelle;
      // A relay counts as directly connected even though it carries a gateway identifier, which is
      // its own. Row 2 is therefore direct through the first test and row 1 through the empty
      // gateway, while rows 3 and 4 are not direct.
      l.ConnexionDirecte = AClient == GAI_Zororo || APasserelle.EstNul();
      l.GenreClient = AClient;
      l.Produit = AProduit;
      l.Statut = AutoriseModif;
      l.StrBase = "Collège 2026";
      l.GenreBaseDemandee = GBD_BasePubliee;
      l.StrVersion = "MIRELTO 2026.0.4.2-R5";
      // The subtraction is in days, hence the division by 24: 26 hours give about 1.083 days, and
      // 0.25 hour gives a connection made 15 minutes ago.
      l.HeureConnexion = maintenant - AHeures / 24.0;
      return l;
    };
    ALignes = {ligne(1, "Mme Durand", "SECRETARIAT : 10.0.0.11", {}, GAI_Client, PKV_MIRELTO, 26),
               ligne(2, "relais", "ANNEXE : 10.0.1.2", relais, GAI_Zororo, PKV_MIRELTO, 50),
               ligne(3, "M. Bernard", "SALLE-B12 : 10.0.1.31", relais, GAI_Client, PKV_MIRELTO, 2.5),
               ligne(4, "Mme Petit", "CDI : 10.0.1.40", relais, GAI_Client, PKV_MIRELTO, 0.25),
               ligne(5, "", "WEB : 10.0.0.5", {}, GAI_ServeurHttp, PKV_MIRELTO, 72),
               ligne(9, "Administrateur", "CONSOLE : 10.0.0.2", {}, GAI_Client, PKV_MIRELTO, 0.1)};
    // These corrections go by zero-based position in the list just above: 0 is Mme Durand, 2 M.
    // Bernard, 3 Mme Petit, 5 the console. A row inserted or moved there shifts them all, so both
    // places have to change together.
    ALignes[0].ModeExclusif = true;
    ALignes[3].ModeExclusifVerrouille = true;
    ALignes[3].Statut = AutoriseConsult;
    ALignes[3].GenreUtilisateur = 2;
    ALignes[2].GenreUtilisateur = 1;
    // The same constant is returned by ActionsSecurite::GetIdentifiant. The two must stay equal
    // for the screen to be able to match this row with the console's own session.
    ALignes[5].IdSession = PROPRE;
  }
  void DeconnecterClientConnecte(const TGUID&, TypeModeDeconnexionApplicatif) override {}
  void DemanderInfosClients(const TypeSessionsClients&) override {}
  void NombreClientsConnectes(std::int32_t& AClients, std::int32_t& AZororos) override { AClients = AZororos = 0; }
  void GetModeExclusifServeur(bool& AExclusif) override { AExclusif = false; }
  void SetNotifInfosClients(const TRef<INotifInfosClients>&) override {}
};

// Actions that do nothing but name the console's own session.
class ActionsSecurite : public TObjetInterfacable, public virtual IActionAffichageUtilisateurConnecte
{
public:
  KV_INTERFACES(IActionAffichageUtilisateurConnecte)
  using Heritee = TObjetInterfacable;
  ActionsSecurite() : TObjetInterfacable(true) {}
  void DeconnecterSession(const TGUID&, TypeModeDeconnexionApplicatif) override {}
  void SetActualisable(IActualisable*) override {}
  TGUID GetIdentifiant() override { return PROPRE; }
  void DemanderInfosClients(const TypeSessionsClients&) override {}
  bool AvecDemandeInfosClients() override { return true; }
};
}  // namespace galerie_securite_utilisateurs

// Two turns over the same service. The first has the application column and goes on to photograph
// the context menu, for one row and then for two; the second, without that column, stops after the
// picture of the list. A new frame is built each time, so no column or selection passes from one
// turn to the next.
void PagesSecuriteUtilisateursConnectes()
{
  using namespace galerie_securite_utilisateurs;
  // The dictionary of extensions is shared by the whole process. The cache is registered before
  // the first frame is built and removed on the last line, so an early return added in between
  // would leave it in place for the pages that follow.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto service = NouveauRef<InfosServeurSecurite>();
  for (const bool avecAppli : {true, false})
  {
    TFrameUtilisateurConnecte liste(nullptr, service.get());
    liste.SetActions(NouveauRef<ActionsSecurite>().get());
    if (avecAppli) liste.SetGestionColonneApplication(NouveauRef<TGestionColonneApplicationULV>().get());
    liste.resize(900, 210);
    // Shared widths once the list has laid itself out.
    liste.show();
    QApplication::processEvents();
    liste.KVSkinFramePostResize();
    // The relayed client M. Bernard chosen.
    TAffichageListeUtilisateurConnecte& t = liste.Table();
    // Positions start at 1 and follow the display, which GetNumeroDeLigne translates into the
    // number Ligne expects. The search goes by identity because the display order belongs to the
    // list and not to the order of the service's answer. The selection itself takes the position
    // i, not the translated number.
    for (std::int32_t i = 1; i <= t.GetNombreLignes(); ++i)
      if (t.Ligne(t.GetNumeroDeLigne(i))->StrIdentite == "M. Bernard") liste.ListeConnections()->SelectionnerLigne(i);
    Enregistrer("securite", avecAppli ? "utilisateurs_connectes" : "utilisateurs_connectes_sans_appli", Capturer(liste));
    if (!avecAppli) continue;
    // Its menu, as built before it opens; then the menu of two rows.
    TKVPopupMenu* menu = liste.ListeConnections()->GetPopupMenu();
    for (const char* nom : {"utilisateurs_connectes_menu", "utilisateurs_connectes_menu_plusieurs"})
    {
      // The selection changes before the menu is prepared again, because the preparation below has
      // to see it. The name is turned into a std::string since comparing two const char* would
      // compare addresses and not text.
      if (std::string(nom) == "utilisateurs_connectes_menu_plusieurs") liste.ListeConnections()->SelectionnerLigne(1);
      // The handler is fetched and called by hand, then the pictures are prepared, and only then
      // is the menu opened. The call to popup returns at once, which lets the same function
      // process the events, take the picture and hide the menu.
      menu->OnInitBeforePopup()(menu);
      menu->PreparerImages();
      menu->popup(QPoint(0, 0));
      QApplication::processEvents();
      Enregistrer("securite", nom, menu->grab().toImage());
      menu->hide();
    }
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- securite: plages IP et libelles: the dialog of allowed address ranges in
// its two modes (with the mask list dropped down) and the server labels dialog.


namespace
{
// Three separate blocks, so that the IPv4 entries of the first dialog are not left in the IPv6
// one. The first dialog goes through three states in a single instance: a block, the open mask
// list, then a range.
void PagesPlagesIPEtLibelles()
{
  {
    TFicheAjoutePlageIP fiche;
    fiche.SetBloc(TypeAdresseIP("192.168.1.0/24"));
    Enregistrer("securite", "plage_ip_bloc", Capturer(fiche));
    // The dialog is really shown here, as the drop-down list needs a visible combo box to open
    // from. It is hidden again before the range picture, which goes through Capturer like the
    // first.
    fiche.show();
    fiche.ComboMasque()->showPopup();
    QApplication::processEvents();
    // Qt puts the list of a combo box in a window of its own, so a picture of the dialog would not
    // contain it. The view's top-level window is grabbed instead.
    QWidget* liste = fiche.ComboMasque()->view()->window();
    Enregistrer("securite", "plage_ip_masques", liste->grab().toImage());
    fiche.ComboMasque()->hidePopup();
    fiche.hide();
    // The mode is switched before the two ends are confirmed, so that the range fields are the
    // ones in use when they receive their addresses.
    fiche.RadioPlage()->SetChecked(true);
    fiche.ConfirmerDebutPlage("192.168.1.10");
    fiche.ConfirmerFinPlage("192.168.1.20");
    Enregistrer("securite", "plage_ip_plage", Capturer(fiche));
  }
  {
    TFicheAjoutePlageIP fiche;
    // The block comes in as typed text here, while the first dialog received an address already
    // built through SetBloc. The picture thus also depends on the dialog's own reading of an IPv6
    // prefix.
    fiche.ConfirmerAdresseBloc("2001:db8::/64");
    Enregistrer("securite", "plage_ip_bloc_ipv6", Capturer(fiche));
  }
  {
    TFicheSaisieLibellesServeurAdministre fiche;
    fiche.SetLibelles("Relais du lycée", "Salle serveur, bâtiment B");
    Enregistrer("securite", "libelles_serveur", Capturer(fiche));
    fiche.SetLibelles("", "");
    Enregistrer("securite", "libelles_serveur_sans_nom", Capturer(fiche));
  }
}
}  // namespace

// --- config_http: the HTTP configuration form, a choice list, a test's results and
// the suggestions, over sessions of a folder of their own (nothing is sent) ---
void PagesConfigHttp()
{
  // The skin is optional: without a registered one the reference stays null, the form keeps its
  // default look and the three lists below receive null skin data. Code added here has to keep
  // testing it.
  TRef<IGestionSkin> skin;
  TSingletonDictionnaireExtensions::TryGetExtension(skin);
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  // The folder and its contents are deleted when this object goes out of scope, so it has to
  // outlive the sessions that work in it.
  QTemporaryDir dossier;
  // The path given by QTemporaryDir has no final slash. It is added once here, and the same string
  // then serves both the machine settings and the sessions.
  const std::string d = dossier.path().toStdString() + "/";
  TypeInfoProxyHttp systeme;
  systeme.GenreConfig = ACCES_PROXY_NOMME;
  systeme.ServeurProxy = "proxy.college.fr:3128";
  systeme.PasDeProxyPour = "*.college.fr;<local>";
  // The machine's default proxy settings are written before the sessions object is created on the
  // same folder, so they are already there when it first checks its configuration two lines below.
  EcrireConfigProxyParDefautMachine(d, systeme);
  TRef<TSessionsClientsHttpAppGraphique> sessions = NouveauRef<TSessionsClientsHttpAppGraphique>(d, "Galerie/1.0");
  sessions->VerifierChangementConfig(true);
  sessions->SetGenreConfigProxy(gcpConfigKovalin);
  sessions->SetProxyHttpKovalin("10.0.0.254:8080");
  sessions->SetProxyHttpsKovalin("10.0.0.254:8080");
  sessions->SetTabExceptionsProxiesKovalin({"localhost", "*.college.fr"});
  sessions->AjouterProxyConnu("squid.rectorat.fr:3128");
  TypeInfoAuthHttp info;
  info.Schema = SCHEMA_AUTH_BASIC;
  info.Identifiant = TypeLoginChiffre::Create("admin");
  info.MotDePasse = TypeMotDePasseChiffre::Create("x");
  // The credentials are filed under the proxy's address. The string has to match the one given to
  // SetProxyHttpKovalin above, and the same key removes them before the second picture.
  sessions->ThreadConfig()->SetInfoAuthProxy("10.0.0.254:8080", info);
  {
    TFicheConfigClientsHttp fiche(nullptr, sessions.get(), nullptr, false);
    if (skin) skin->AppliquerSkinData(&fiche, 1);
    Enregistrer("config_http", "fiche", Capturer(fiche));
    // The order matters: the mode is chosen, the stored credentials are removed, and only then
    // does Afficher bring the form up to date. Without that last call the picture could still show
    // the earlier state.
    fiche.ChoisirMode(gcpUrlConfig);
    sessions->ThreadConfig()->SupprimerInfoAuthDeProxies({"10.0.0.254:8080"});
    fiche.Afficher();
    Enregistrer("config_http", "fiche_adresse", Capturer(fiche));
    // Puts the sessions back to the named proxy, so that the lists built below do not depend on
    // the mode tried in the form.
    sessions->SetGenreConfigProxy(gcpConfigKovalin);
  }
  TKVSkinData* donnees = skin ? skin->GetSkinData(1) : nullptr;
  {
    TPossede<TContenuSelecProxy> contenu(Nouveau<TContenuSelecProxy>(sessions.get(), false));
    auto* selec = new TKVSelec(nullptr, LoadResString(ChoixConfigClientsHttp_RS_ServeursProxy), donnees, TRect{});
    // A QPointer becomes null when its widget is destroyed. The delete at the end of the block
    // therefore runs only if the list has not already gone by itself, which avoids a double
    // deletion.
    QPointer<TKVSelec> vivante(selec);
    PreparerSelecChoixConfigHttp(*selec);
    // The button is there for the picture. Its handler answers with the neutral action and starts
    // no test.
    selec->SetBoutonPersonnalise(LoadResString(ChoixConfigClientsHttp_RS_Tester), [](const TRect&) { return cActionNeutre; });
    // Non-blocking, because the picture is taken by the lines that follow the call; a blocking run
    // would wait for a user.
    selec->Executer(contenu.get(), OptionsSelec::NonBloquante | OptionsSelec::ResteOuverte, OptionsListeChoixConfigHttp);
    QApplication::processEvents();
    Enregistrer("config_http", "liste_proxies", selec->grab().toImage());
    // The content belongs to the local variable and not to the list. It is detached before the
    // list is deleted, so that the list does not reach it while being destroyed.
    selec->ListeSelec()->DetacherContenu();
    if (vivante) delete selec;
  }
  {
    sessions->AjouterUrlTest("http://intranet.college.fr/");
    sessions->AjouterUrlTest("https://ent.college.fr/");
    const TypeTabChaines adresses = sessions->TabUrlTestPlusBuiltIn();
    TypeTabResultatsTestsConfigClientsHttp resultats;
    const TypeEtatTestConfigClientsHttp etats[] = {etcSucces, etcErreurComm, etcAuthProxyNecessaire, etcErreurServeur};
    const char* details[] = {"Code HTTP 200 (OK)", "Échec de la requête http (délai dépassé)",
                             "Code HTTP 407 (Proxy Authentication Required)", "Code HTTP 404 (Not Found)"};
    // The number of addresses is not fixed here, since the built-in ones are added to the two
    // above. The remainder keeps the index within the four states, whose order must match the
    // details. With i = 5 the row gets etats[1], the text about the timeout and, as 5 is odd, the
    // proxy's address.
    for (std::size_t i = 0; i < adresses.size(); ++i)
    {
      TypeResultatTestConfigClientsHttp r;
      r.UrlTest = adresses[i];
      r.Etat = etats[i % 4];
      r.InfoCompl = details[i % 4];
      r.Proxy = i % 2 ? "10.0.0.254:8080" : "";
      resultats.push_back(r);
    }
    TPossede<TContenuSelecResultat> contenu(Nouveau<TContenuSelecResultat>(sessions.get(), resultats));
    auto* selec = new TKVSelecAvecMeilleureConfiguration(
        nullptr, LoadResString(ResultatsTestsConfigClientsHttp_RS_TestConfigCourante), donnees, TRect{});
    QPointer<TKVSelec> vivante(selec);
    PreparerSelecResultats(*selec, AfficherResultats_ColonneProxy | AfficherResultats_ChercherMeilleure, resultats);
    selec->Executer(contenu.get(),
                    OptionsSelec::NonBloquante | OptionsSelec::ResteOuverte | OptionsSelec::SansValidation,
                    OptionsListeResultats);
    QApplication::processEvents();
    Enregistrer("config_http", "resultats", selec->grab().toImage());
    selec->ListeSelec()->DetacherContenu();
    if (vivante) delete selec;
  }
  {
    // Each proposal fills only what its mode needs: the first a proxy and its exceptions, the
    // second the address of a configuration script, the third nothing more than the mode, since
    // WPAD discovers the script itself.
    TypeTabPropositionsModifConfigClientsHttp propositions(3);
    propositions[0].GenreConfigProxy = gcpConfigKovalin;
    propositions[0].ProxyHttpKovalin = "squid.rectorat.fr:3128";
    propositions[0].TabExceptionsProxiesKovalin = {"127.0.0.1", "*.college.fr"};
    propositions[1].GenreConfigProxy = gcpUrlConfig;
    propositions[1].UrlConfigProxies = "http://wpad.college.fr/wpad.dat";
    propositions[2].GenreConfigProxy = gcpWpad;
    TPossede<TContenuSelecProposition> contenu(Nouveau<TContenuSelecProposition>(sessions.get(), propositions));
    auto* selec =
        new TKVSelec(nullptr, LoadResString(ResultatsTestsConfigClientsHttp_RS_ModificationsSuggerees), donnees, TRect{});
    QPointer<TKVSelec> vivante(selec);
    PreparerSelecPropositions(*selec);
    selec->Executer(contenu.get(), OptionsSelec::NonBloquante | OptionsSelec::ResteOuverte, OptionsListePropositions);
    QApplication::processEvents();
    Enregistrer("config_http", "suggestions", selec->grab().toImage());
    selec->ListeSelec()->DetacherContenu();
    if (vivante) delete selec;
  }
  // Released by hand while the image cache is still registered. Left to the end of the function,
  // this reference would outlive the removal on the next line.
  sessions = nullptr;
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- delegations, base jointe, langue: the delegated-authentication settings with a SAML provider's
// metadata read from its local copy; the support form with the database and temporary-access
// sections a screen supplies; the message of a language without spelling dictionary.


class TAccesGalerie : public TObjetInterfacable,
                      public virtual IPieceJointeCourrierAssistance,
                      public virtual IPieceJointeInfosAccesBaseClient
{
  KV_INTERFACES(IPieceJointeCourrierAssistance, IPieceJointeInfosAccesBaseClient)
public:
  using Heritee = TObjetInterfacable;
  TAccesGalerie() : TObjetInterfacable(true) {}
  // Selected, available and proposed all at once, which is what makes the form show the section.
  // The setters drop their value, so the state in the picture does not depend on what the form
  // writes back.
  bool GetSelectionnee() override { return true; }
  void SetSelectionnee(bool) override {}
  bool EstDisponible() override { return true; }
  bool EstProposee() override { return true; }
  std::string GetDescription() override { return "accès temporaire"; }
  std::string GetNomFichier() override { return "Acces.txt"; }
  bool Ecrire(TStream&) override { return false; }
  void SetNombreJours(std::int32_t) override {}
  void SetNomDemandeur(const std::string&) override {}
  void SetDescription(const std::string&) override {}
  bool AccesAutresPersonnesPossible() override { return true; }
  void SetAccesAutresPersonnes(bool) override {}
};

// Describes one fixed database by its customer number, school and path, and reports it as not
// available. The page pairs it with objBaseJointeAChoisir, so the form presents a database still
// to be chosen rather than one being attached.
class TInfoBaseGalerie : public TObjetInterfacable, public virtual IInfoBasePourEnvoiAssistance
{
  KV_INTERFACES(IInfoBasePourEnvoiAssistance)
public:
  using Heritee = TObjetInterfacable;
  TInfoBaseGalerie() : TObjetInterfacable(true) {}
  std::string NumeroClient() override { return "123456"; }
  std::string TypeDeVersion() override { return {}; }
  bool VersionHebergee() override { return false; }
  std::string ExtensionBase() override { return ".base"; }
  std::string EmplacementBaseParDefaut() override { return "/srv/bases"; }
  std::string FiltreRecherche() override { return "Bases|*.base"; }
  std::string NomBase() override { return "/srv/bases/Lycee Jean Moulin.base"; }
  bool BaseDisponible() override { return false; }
  TypeVersion VersionBase() override { return {}; }
  std::string NomEtablissement() override { return "Lycée Jean Moulin"; }
  std::string RneEtablissement() override { return "0130001A"; }
};

// Redirects the user's configuration and data folders to a temporary one, takes the three
// pictures, then restores the environment. The redirection comes before anything that may look
// these folders up, so the delegation files written below stay out of the real profile.
void PagesDelegationsBaseEtLangue()
{
  QTemporaryDir dossier;
  const char* anciens[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
  std::string valeurs[2];
  bool presents[2] = {};
  for (int i = 0; i < 2; ++i)
    if (const char* v = std::getenv(anciens[i]))
    {
      // The text is copied because the pointer from getenv may no longer be valid after the setenv
      // calls below. The flag is kept apart from the value so that a variable set to an empty text
      // is not mistaken for an absent one.
      valeurs[i] = v;
      presents[i] = true;
    }
  ::setenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toStdString().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dossier.path() + "/data").toStdString().c_str(), 1);
  auto information = NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo,
                                                                       TypeVersion{2025, 3, 1, 7}, win64, FRANCE);
  {
    // A provider's metadata already fetched: its copy and the stored settings, as the form finds them.
    TRef<IDossierSpecial> dossiers(NouveauRef<TDossierSpecial>(information.get(), nullptr, nullptr).get());
    // Paired with RetirerServicesDelegations at the end of the block. The form receives
    // GestionnaireServicesMetadata() in between, so its construction has to stay between the two
    // calls.
    InstallerServicesDelegations(dossiers.get(), nullptr);
    std::string certificat;
    {
      // The simulated site is needed only for its certificate file. The inner block ends it as
      // soon as the text has been read.
      outils::TSiteAssistanceSimule site;
      std::ifstream pem(site.FichierCertificat());
      // A PEM file wraps its Base64 text between two lines of dashes. Lines that start with five
      // dashes are dropped and the others joined without line breaks, which gives the bare content
      // of the X509Certificate element. The search from position 0 tests only the start of the
      // line.
      for (std::string ligne; std::getline(pem, ligne);)
        if (ligne.rfind("-----", 0) != 0) certificat += ligne;
    }
    // The identifier appears both in the name of the metadata copy and in the stored delegation.
    // The two must agree for the form to find the copy that goes with the delegation.
    const std::string id = "{6B1F0A52-3C2D-4E8F-9A71-0D5C2B8E4F13}";
    const std::string donnees = dossiers->DossierDonnees();
    // An output stream does not create missing folders, and the temporary folder starts empty.
    std::filesystem::create_directories(donnees);
    // The stream is a temporary: it is destroyed at the end of the statement, which writes and
    // closes the file before the form reads it.
    std::ofstream(donnees + "/saml_" + id + ".xml")
        << "<md:EntityDescriptor xmlns:md=\"urn:oasis:names:tc:SAML:2.0:metadata\" "
           "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" xmlns:saml=\"urn:oasis:names:tc:SAML:2.0:assertion\" "
           "entityID=\"https://idp.academie.test/idp\"><md:IDPSSODescriptor "
           "protocolSupportEnumeration=\"urn:oasis:names:tc:SAML:2.0:protocol\"><md:KeyDescriptor use=\"signing\">"
           "<ds:KeyInfo><ds:X509Data><ds:X509Certificate>"
        << certificat
        << "</ds:X509Certificate></ds:X509Data></ds:KeyInfo></md:KeyDescriptor>"
           "<md:SingleSignOnService Binding=\"urn:oasis:names:tc:SAML:2.0:bindings:HTTP-Redirect\" "
           "Location=\"https://idp.academie.test/idp/profile/SAML2/Redirect/SSO\"/>"
           "<saml:Attribute Name=\"urn:oid:0.9.2342.19200300.100.1.3\" FriendlyName=\"mail\"/>"
           "<saml:Attribute Name=\"urn:oid:2.5.4.42\" FriendlyName=\"givenName\"/>"
           "<saml:Attribute Name=\"urn:oid:2.5.4.4\" FriendlyName=\"sn\"/>"
           "</md:IDPSSODescriptor></md:EntityDescriptor>";
    TStockageDelegationsAuthentification stockage(TStockageDelegationsAuthentification::FichierParDefaut(dossiers.get()));
    std::ofstream(stockage.Fichier())
        << "<DelegationsAuthentification Version=\"3\"><Delegation Protocole=\"daSAML\" Id=\"" << id
        << "\" Nom=\"ENT académique\" Actif=\"true\"><URLMetadataServeur>https://idp.academie.test/idp/shibboleth"
           "</URLMetadataServeur></Delegation><Delegation Protocole=\"daWsFed\" Id=\"{0C4E2A1B-7D3F-4B9C-8E21-5A6F3D9B1C07}\" "
           "Nom=\"ADFS\"/></DelegationsAuthentification>";
    TFicheDelegationsAuthentification fiche(nullptr, &stockage, GestionnaireServicesMetadata());
    // Row 0 is the SAML delegation, the one whose metadata was written above; the second
    // delegation has only its protocol, identifier and name.
    fiche.ListeDelegations()->setCurrentRow(0);
    Enregistrer("securite", "delegations", Capturer(fiche));
    RetirerServicesDelegations();
  }
  {
    TCourrierAssistanceUtile courrier(information.get(), nullptr, nullptr, NouveauRef<TInfoBaseGalerie>().get(),
                                      {NouveauRef<TPieceGalerie>(), NouveauRef<TAccesGalerie>()});
    courrier.Init();
    courrier.SetNomExpediteur("Anne Martin");
    courrier.SetIndicatifTelephone("33");
    courrier.SetNumeroTelephone("0442000000");
    courrier.SetAdresseExpediteur("anne.martin@lycee-exemple.fr");
    courrier.SetObjetDemande("Base illisible");
    courrier.SetDescription("La base ne s'ouvre plus depuis ce matin.");
    TFicheEnvoiCourrierAssistance fiche(nullptr);
    fiche.Preparer(&courrier, objBaseJointeAChoisir, nullptr);
    fiche.show();
    // Each turn lets the pending layout and paint events through, then repaints the telephone
    // panel at once instead of leaving it to a later event.
    for (int i = 0; i < 2; ++i)
    {
      QApplication::processEvents();
      fiche.PanelTelephone()->repaint();
    }
    Enregistrer("courrier", "courrier_assistance_base_acces", Capturer(fiche));
  }
  {
    std::unique_ptr<TKVInformationNCheckBox> m(TKVCustomForm::Creer<TKVInformationNCheckBox>(nullptr, TKVBDBoutons{}));
    // HTML display is switched on before the text is set, since TGenHTML supplies markup.
    m->SetDisplayHTML(true);
    m->SetTexteMessage(TGenHTML::SpellCheckerNotSupported("Allemand (Allemagne)", "parametres-bureau:langues"));
    Enregistrer("correction", "langue_non_prise_en_charge", Capturer(*m));
  }
  // The environment belongs to the whole process and the temporary folder disappears when this
  // function returns, so later pages would otherwise point to a deleted folder. A variable that
  // was absent is removed, not set to an empty text.
  for (int i = 0; i < 2; ++i)
    if (presents[i])
      ::setenv(anciens[i], valeurs[i].c_str(), 1);
    else
      ::unsetenv(anciens[i]);
}
}  // namespace

// Each entry gives a group, the page's name and its function, and the order of the calls is the
// order of the run. The group here does not limit where a page records: the last page is entered
// under securite but also writes pictures to courrier and correction.
void InscrirePagesSecurity(TPagesGalerie& APages)
{
  APages.push_back({"securite", "plages_ip_et_libelles", PagesPlagesIPEtLibelles});
  APages.push_back({"securite", "securite_utilisateurs_connectes", PagesSecuriteUtilisateursConnectes});
  APages.push_back({"config_http", "config_http", PagesConfigHttp});
  APages.push_back({"securite", "delegations_base_et_langue", PagesDelegationsBaseEtLangue});
}
}  // namespace galerie
