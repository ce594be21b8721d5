// The gallery's pages of console/mail (registered below, in the order the driver runs them).
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "console/framework/Debug_BreakPoint.h"
#include "framework/mail/Type_NomEtAdresseEMail.h"
#include "console/mail/CourrierAssistanceUtile.h"
#include "console/mail/FicheChangementAdresseContact.h"
#include "console/mail/FicheConfigOAuthSmtp.h"
#include "console/mail/FicheConfigurationSmtp.h"
#include "console/mail/FicheCourrierAssistance.h"
#include "console/mail/FicheGestionProfilsMessagerie.h"
#include "console/mail/FicheLancementAuthNavigateur.h"
#include "console/mail/FicheParametresInternet.h"
#include "console/mail/I_HorlogeInterrogation.h"
#include "framework/mail/ParametresInternet.h"
#include "console/mail/ProtectionEnvoiCasParCas.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/widgets/KVTelephones.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/Dates.h"
#include "framework/core/OptionsKovalin.h"
#include "tools/galerie/Galerie.h"
#include "tools/galerie/PieceJointeGalerie.h"

namespace galerie
{
namespace
{
// --- gardes d'envoi de courriers: the question before mail leaves for outside addresses
void PagesGardesEnvoiCourriers()
{
  // Three addresses on three different domains, so that the question has several recipients to
  // list.
  const std::vector<std::string> adresses = {"parents.dupont@exemple.fr", "secretariat@college-exemple.org",
                                             "m.martin@exemple.com"};
  // Title, text and kind come from TProtectionEnvoiCasParCas itself, so the picture follows any
  // change made to the real question. The box is not executed here, so no answer is waited for.
  std::unique_ptr<QMessageBox> boite = CreerBoiteMessageBoutons(
      LoadResString(ProtectionEnvoiCasParCas_RS_Titre), TProtectionEnvoiCasParCas::TexteConfirmation(adresses),
      TProtectionEnvoiCasParCas::GenreBoite, TypeNomsBoutons{});
  Enregistrer("courriers", "confirmation_adresses_hors_domaine", Capturer(*boite));
}
// --- parametres internet: the workstation's e-mail settings, a malformed sender
// address in red; the contact address dialog refusing a malformed address.
void PagesParametresInternet()
{
  {
    // The defaults are duplicated before being edited, which keeps the sample values out of what
    // ParametresSmtpParDefaut and InfoExpediteurSmtpParDefaut provide to others.
    TypeParametresSmtp p = ParametresSmtpParDefaut().Dupliquer();
    TypeInfoExpediteurSmtp compte = InfoExpediteurSmtpParDefaut().Dupliquer();
    // The malformed case: two addresses joined by a semicolon in a field meant for one sender, the
    // second with no dot in its domain.
    compte.NomEtAdresse = {"Secrétariat", "secretariat@ecole.fr;direction@ecole"};
    compte.AdresseReponse = "reponses@ecole.fr";
    compte.ConserverUneCopie = true;
    compte.AdresseDesCopies = "archives@ecole.fr";
    p.ComptesExpediteur.AjouterInfoExpediteur(compte);
    p.ConfigSmtp.NomServeur = "smtp.ecole.fr";
    p.ConfigSmtp.PortTcpServeur = 587;
    p.ConfigSmtp.Confirmes = true;
    std::unique_ptr<TFicheParametresInternet> fiche(TKVCustomForm::Creer<TFicheParametresInternet>(
        nullptr, nullptr, nullptr, TypeSourceProfilsMessagerie{}, nullptr, nullptr, nullptr, false, nullptr, false, true));
    fiche->SetParametresSmtp(p);
    Enregistrer("courrier", "parametres_internet_adresse_mal_formee", Capturer(*fiche));
    // The second picture reuses the same dialog with the server name alone emptied; the port and
    // the malformed sender stay. Changing p is not enough, so it is passed to the form again.
    p.ConfigSmtp.NomServeur.clear();
    fiche->SetParametresSmtp(p);
    Enregistrer("courrier", "parametres_internet_sans_serveur", Capturer(*fiche));
  }
  {
    // The braces close the previous dialog before this one is created.
    std::unique_ptr<TFicheChangementAdresseContact> fiche(
        TKVCustomForm::Creer<TFicheChangementAdresseContact>(nullptr));
    // The domain has no dot, which is what makes this address malformed.
    fiche->SetAdresse("contact@ecole");
    Enregistrer("courrier", "changement_adresse_contact_mal_formee", Capturer(*fiche));
  }
}

// --- courrier/parametres smtp: the SMTP server dialog and the OAuth2 dialog ----------
// The SMTP server dialog (login and password, then OAuth2 with a profile source) and the
// OAuth2 dialog per scenario, with sample predefined registrations in the options.
// Grabbed as a child of a plain window: a shown form keeps within the screen's work area,
// which the offscreen screen at scale 2 makes smaller than these dialogs.
QImage CapturerSansBornes(QWidget& AForme)
{
  // Puts the form inside a plain window of the same size, grabs that window, then gives the form
  // back without a parent. The form remains the caller's throughout.
  QWidget hote;
  // Read before the form changes parent, so that the size it had as a window can be given back to
  // it below and also applied to the host.
  const QSize taille = AForme.size();
  AForme.setParent(&hote);
  AForme.move(0, 0);
  AForme.resize(taille);
  // Needed because setParent hides a widget, even one that was visible before.
  AForme.show();
  hote.resize(taille);
  hote.show();
  // Layout and paint events raised by the two show() calls are handled here, before the grab.
  QApplication::processEvents();
  const QImage image = hote.grab().toImage();
  hote.hide();
  AForme.hide();
  // A QWidget deletes its children, and the host is a local: without this line it would destroy
  // the caller's form on return, and the caller would then destroy it again.
  AForme.setParent(nullptr);
  return image;
}

// Takes the server dialog twice, then the OAuth2 dialog five times. The second part writes to the
// program's common options, so it saves them first and restores them at the end.
void PagesParametresSmtp()
{
  // Builds the settings shared by all the pages of this function: one confirmed sender account and
  // an authenticated server on port 587. The server and login vary by argument; callers adjust the
  // rest on the copy they get back.
  auto parametres = [](const std::string& AServeur, const std::string& ALogin) {
    TypeParametresSmtp p = ParametresSmtpParDefaut().Dupliquer();
    TypeInfoExpediteurSmtp compte = InfoExpediteurSmtpParDefaut().Dupliquer();
    compte.NomEtAdresse = TypeNomEtAdresseEMail::Create("Secrétariat", "secretariat@college-exemple.org");
    compte.Confirmes = true;
    p.ComptesExpediteur.AjouterInfoExpediteur(compte);
    TypeConfigSmtp& c = p.ConfigSmtp;
    c.NomServeur = AServeur;
    c.PortTcpServeur = 587;
    c.TimeOut = 30000;
    c.AvecAuthentification = true;
    c.Identifiant = TypeLoginChiffre::Create(ALogin);
    c.MotDePasse = TypeMotDePasseChiffre::Create("exemple");
    p.InitialiserValeursChiffrees();
    return p;
  };
  {
    TFicheConfigurationSmtp fiche(nullptr, nullptr, nullptr, nullptr, {}, parametres("smtp.gmail.com", ""), true);
    Enregistrer("courrier", "serveur_smtp_identifiant", CapturerSansBornes(fiche));
  }
  {
    TypeParametresSmtp p = parametres("smtp.college-exemple.org", "secretariat@college-exemple.org");
    // Port 465 goes with implicit TLS, where encryption starts with the connection; on 587 a
    // session usually starts in clear and is upgraded with STARTTLS. The two fields therefore
    // change together.
    p.ConfigSmtp.PortTcpServeur = 465;
    p.ConfigSmtp.TLSImplicite = true;
    p.ConfigSmtp.GenreAuthentification = gasOAuth;
    p.ConfigSmtp.ConfigOAuth.AvecJetons = true;
    TypeProfilMessagerie profil;
    profil.Nom = "Vie scolaire";
    // Duplicated so that the profile has its own configuration, apart from the one passed to the
    // dialog through p.
    profil.ConfigSmtp = p.ConfigSmtp.Dupliquer();
    // The profile source captures profil by value, so it does not depend on the local variable
    // whenever the dialog calls it. It returns a list of one profile.
    TFicheConfigurationSmtp fiche(nullptr, nullptr, nullptr, nullptr, [profil] { return TArrayProfilMessagerie{profil}; },
                                  p, false);
    Enregistrer("courrier", "serveur_smtp_oauth_profils", CapturerSansBornes(fiche));
  }

  // A copy, since plain auto drops the reference, whereas o just below is a reference to the live
  // options. Turning this one into a reference would leave nothing to restore.
  const auto anciennes = OptionsCommunProduits.OAuthSmtp;
  auto& o = OptionsCommunProduits.OAuthSmtp;
  // The client identifiers are kept in the options as the hexadecimal form of a TypeLoginChiffre,
  // not as plain text, so a sample has to go through the same conversion.
  o.IdClientKovalin = TypeLoginChiffre::Create("00000000-0000-0000-0000-000000000001").EnHexa();
  o.IdClientMinistere = TypeLoginChiffre::Create("00000000-0000-0000-0000-000000000002").EnHexa();
  o.UrlPlateformeIdentite = "https://identite.fournisseur.example";
  o.RessourceEtendue = "https://messagerie.fournisseur.example";
  o.HoteSmtp = "smtp.fournisseur.example";
  o.DomainesMinistere = "ministere.example";
  // Makes one OAuth2 picture. AConfig changes the settings before the dialog is built from them,
  // while APreparer acts on the finished dialog, for choices made through its controls.
  auto oauth = [&](const char* ANom, const std::string& AServeur, const std::string& ALogin, bool AScenario,
                   std::function<void(TFicheConfigOAuthSmtp&)> APreparer, std::function<void(TypeConfigOAuthSmtp&)> AConfig) {
    TypeParametresSmtp p = parametres(AServeur, ALogin);
    // Calling an empty std::function throws, so a page that passes {} for either hook relies on
    // these tests.
    if (AConfig) AConfig(p.ConfigSmtp.ConfigOAuth);
    p.ConfigSmtp.ConfigOAuth.InitialiserValeursChiffrees();
    TFicheConfigOAuthSmtp fiche(nullptr, nullptr, nullptr, nullptr, p, "", AScenario, nullptr);
    if (APreparer) APreparer(fiche);
    Enregistrer("courrier", ANom, CapturerSansBornes(fiche));
  };
  oauth("oauth_code_predefinie", "smtp.fournisseur.example", "direction@college-exemple.org", false, {}, {});
  // This login's domain, ac.ministere.example, ends with the DomainesMinistere value set above;
  // college-exemple.org, used by the other pages, does not.
  oauth("oauth_code_ministere", "smtp.fournisseur.example", "agent@ac.ministere.example", true, {}, {});
  // The device scenario is chosen here through the radio button of the built dialog; the last page
  // sets it in the configuration instead.
  oauth("oauth_peripherique_predefinie", "smtp.fournisseur.example", "direction@college-exemple.org", true,
        [](TFicheConfigOAuthSmtp& AFiche) { AFiche.rbDeviceGrant()->SetChecked(true); }, {});
  oauth("oauth_code_application_propre_jetons", "smtp.college-exemple.org", "direction@college-exemple.org", true, {},
        [](TypeConfigOAuthSmtp& AConfig) {
          AConfig.IdClient = TypeLoginChiffre::Create("mon-application");
          AConfig.SecretClient = TypeMotDePasseChiffre::Create("secret");
          AConfig.PointTermAutorisation = "https://idp.college-exemple.org/authorize";
          AConfig.PointTermJeton = "https://idp.college-exemple.org/token";
          AConfig.Etendue = "smtp offline_access";
          AConfig.Pkce = true;
          AConfig.AvecJetons = true;
          AConfig.JetonAcces = TypeMotDePasseChiffre::Create("a");
          AConfig.JetonActualisation = TypeMotDePasseChiffre::Create("r");
          // Counted from the current tick, so the expiry lies ahead whenever the page is produced,
          // which a fixed number could not ensure.
          AConfig.ExpirationJetonAcces = TickCountActuel() + 3600000;
        });
  oauth("oauth_peripherique_application_propre", "smtp.college-exemple.org", "direction@college-exemple.org", true, {},
        [](TypeConfigOAuthSmtp& AConfig) {
          // In the device flow the application asks a device endpoint for a code instead of
          // sending the user to an authorisation endpoint, so PointTermPeripherique takes the
          // place of PointTermAutorisation.
          AConfig.Scenario = soaDeviceGrant;
          AConfig.IdClient = TypeLoginChiffre::Create("mon-application");
          AConfig.PointTermPeripherique = "https://idp.college-exemple.org/devicecode";
          AConfig.PointTermJeton = "https://idp.college-exemple.org/token";
          AConfig.Etendue = "smtp offline_access";
        });
  // Pages run later in the same process read these options too, so a return added above must
  // restore them as well.
  OptionsCommunProduits.OAuthSmtp = anciennes;
}
// --- autorisation navigateur: the browser authorisation dialog with its QR code,
// as it opens and after the browser could not be started. Nothing polls: its pace never ticks.
class THorlogeArretee : public TInterfacedObject, public virtual IHorlogeInterrogation
{
  KV_CLASSE(THorlogeArretee, TInterfacedObject)
  KV_INTERFACES(IHorlogeInterrogation)
  void Demarrer(std::int32_t, std::function<void()>) override {}
  // Nothing to stop: Demarrer neither keeps nor calls the function it is given.
  void Arreter() override {}
};
KV_CLASSE_IMPL(THorlogeArretee)

void PagesAutorisationNavigateur()
{
  // Each pass builds a new dialog, so the error picture owes nothing to the first one.
  for (const bool erreur : {false, true})
  {
    std::unique_ptr<TFicheLancementAuthNavigateur> f(TKVCustomForm::Creer<TFicheLancementAuthNavigateur>(
        nullptr, "demande-1", "https://passerelle.exemple.test/oauth?code=3f1c2a9e-7b44-4d1e-9a0c-5e6f7a8b9c0d",
        nullptr, "/oauth/pull", true, "Content-Type: application/json; charset=utf-8", TBytes{}, 5000,
        nullptr,
        "L'obtention d'un jeton d'autorisation OAuth nécessite votre authentification auprès de votre service de "
        "messagerie.<br/>Par sécurité, cette authentification sera réalisée dans un navigateur externe à "
        "l'application."));
    // Installed before the dialog is shown or its button used, so polling started by either goes
    // to the stopped clock.
    f->DefinirHorloge(NouveauRef<THorlogeArretee>().get());
    if (erreur)
    {
      const std::string ouvreur = ProgrammeOuverture();
      // /bin/false exits at once with a failure status, so the opening fails predictably and no
      // real browser appears while the gallery runs.
      DefinirProgrammeOuverture("/bin/false");
      f->show();
      QApplication::processEvents();
      // The button's handler is called directly, so no mouse event has to be simulated.
      f->btnNavigateurClick();
      // Put back straight after the attempt, because the opening program is set outside this
      // dialog and would otherwise stay in force for later pages.
      DefinirProgrammeOuverture(ouvreur);
    }
    Enregistrer("courrier", erreur ? "autorisation_navigateur_erreur" : "autorisation_navigateur", Capturer(*f));
  }
}
// --- profils d'envoi d'e-mails: the server's mail profiles, none chosen then one shown
void PagesProfilsMessagerie()
{
  // One dialog serves three pictures in a row, and each builds on the state left by the one
  // before, so their order matters.
  std::unique_ptr<TFicheGestionProfilsMessagerie> fiche(
      TKVCustomForm::Creer<TFicheGestionProfilsMessagerie>(nullptr, nullptr, nullptr, nullptr, false));
  TArrayProfilMessagerie profils;
  // The profiles are given neither in identifier order (P3, P1, P2) nor in alphabetical order. The
  // number deduced in the tuple is an int, hence the cast to the 16-bit port below.
  for (const auto& [id, nom, serveur, port] : {std::tuple{"P3", "Vie scolaire", "smtp.college-exemple.fr", 587},
                                               std::tuple{"P1", "Administration", "smtp.office365.com", 587},
                                               std::tuple{"P2", "Annexe du gymnase", "mail.exemple.org", 465}})
  {
    TypeProfilMessagerie p;
    p.Identifiant = id;
    p.Nom = nom;
    p.ConfigSmtp = ParametresSmtpParDefaut().ConfigSmtp;
    p.ConfigSmtp.InitialiserValeursChiffrees();
    p.ConfigSmtp.NomServeur = serveur;
    p.ConfigSmtp.PortTcpServeur = static_cast<std::uint16_t>(port);
    // True for "Annexe du gymnase" on port 465, false for the two profiles on 587.
    p.ConfigSmtp.TLSImplicite = port == 465;
    p.ConfigSmtp.TimeOut = 30000;
    p.ConfigSmtp.Confirmes = true;
    profils.push_back(p);
  }
  fiche->ChargerProfils(profils);
  // Shown: the list lays itself out on showing. At scale 2 the dialog is larger than the
  // offscreen screen, and is kept within it with its scroll bars, as on such a screen.
  const auto capturer = [&](const char* ANom, bool AModificationAutorisee) {
    // Set again before each picture, so a call does not inherit the editing right of the previous
    // one.
    fiche->SetModificationAutorisee(AModificationAutorisee);
    Enregistrer("courrier", ANom, Capturer(*fiche));
  };
  capturer("profils_messagerie", true);
  fiche->ListeProfils()->SelectionnerLigne(2);
  // The form's selection handler is called explicitly, so filling in the details does not depend
  // on the list reporting a selection made by code.
  fiche->ListeProfilsSurSelection();
  capturer("profils_messagerie_selection", true);
  // The selection is kept from the previous picture: the two differ by the editing right alone.
  capturer("profils_messagerie_lecture", false);
}

// Redirects the configuration directory through XDG_CONFIG_HOME, fills in a support request, takes
// its picture, then puts the variable back as it was.
void PagesCourrierAssistance()
{
  // The remembered values go to a registry of the gallery's own.
  QTemporaryDir dossier;
  const char* ancien = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because a later setenv may invalidate the pointer returned by getenv. The
  // pointer is tested for null afterwards but no longer read through.
  const std::string ancienConfig = ancien ? ancien : "";
  ::setenv("XDG_CONFIG_HOME", dossier.path().toStdString().c_str(), 1);
  {
    // The inner block makes the request and its dialog disappear while the variable still points
    // to the temporary directory, so whatever they write on closing goes there. QTemporaryDir then
    // removes the directory when the function ends.
    auto information = NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo,
                                                                         TypeVersion{2025, 3, 1, 7}, win64, FRANCE);
    TCourrierAssistanceUtile courrier(information.get(), nullptr, nullptr, nullptr, {NouveauRef<TPieceGalerie>()});
    // Comes before the setters, so that nothing Init fills in can replace the sample values.
    courrier.Init();
    courrier.SetNumeroClient("123456");
    courrier.SetNomExpediteur("Anne Martin");
    courrier.SetNomEtablissement("Lycée Jean Moulin");
    courrier.SetIndicatifTelephone("33");
    courrier.SetNumeroTelephone("0442000000");
    courrier.SetAdresseExpediteur("anne.martin@lycee-exemple.fr");
    courrier.SetObjetDemande("Impression des bulletins");
    courrier.SetDescription("Les bulletins du deuxième trimestre ne s'impriment plus depuis la mise à jour.\r\n"
                            "Le message « Imprimante indisponible » s'affiche.");
    // Declared after courrier, whose address it receives in Preparer, and therefore destroyed
    // before it.
    TFicheEnvoiCourrierAssistance fiche(nullptr);
    fiche.Preparer(&courrier, objSansBaseJointe, nullptr);
    // The telephone control lays its lines out when painted: two rounds settle it.
    fiche.show();
    for (int i = 0; i < 2; ++i)
    {
      QApplication::processEvents();
      // repaint() paints immediately, where update() would just queue the work. What the first
      // painting changes in the layout is handled by processEvents in the second round.
      fiche.PanelTelephone()->repaint();
    }
    Enregistrer("courrier", "courrier_assistance", Capturer(fiche));
  }
  // A variable that was not set is removed again rather than set to an empty text, since programs
  // may tell the two apart.
  if (ancien)
    ::setenv("XDG_CONFIG_HOME", ancienConfig.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}
}  // namespace

void InscrirePagesMail(TPagesGalerie& APages)
{
  // This page records its picture under "courriers", the others under "courrier"; the first text
  // of an entry has to match the group passed to Enregistrer. The run order is the one given here,
  // not that of the definitions above.
  APages.push_back({"courriers", "gardes_envoi_courriers", PagesGardesEnvoiCourriers});
  APages.push_back({"courrier", "autorisation_navigateur", PagesAutorisationNavigateur});
  APages.push_back({"courrier", "profils_messagerie", PagesProfilsMessagerie});
  APages.push_back({"courrier", "courrier_assistance", PagesCourrierAssistance});
  APages.push_back({"courrier", "parametres_smtp", PagesParametresSmtp});
  APages.push_back({"courrier", "parametres_internet", PagesParametresInternet});
}
}  // namespace galerie
