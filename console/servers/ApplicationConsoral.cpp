/*
 * Chooses from the command line which application object the program runs, and defines the
 * ordinary console used when no special mode is asked for. InstancierApplication makes that choice
 * once, and the caller owns the object returned. TApplicationConsoral leaves most of the work to
 * its base class: its overrides add two extensions, then fill the structures they are given with
 * the console's look and with the factories for servers and banners. Collaborators that may be
 * absent are looked up with TryGetExtension and handed on as they are, possibly null.
 */
#include "console/servers/ApplicationConsoral.h"

#include "framework/core/OptionsKovalin.h"

#include "console/framework/InformationApplicationConsole.h"
#include "console/framework/UtilitaireUlv_Duree.h"
#include "console/servers/ApplicationAdminServeurPourMaJ.h"
#include "console/servers/ApplicationConfigAdminWindows.h"
#include "console/servers/ApplicationInstallationAdminADistance.h"
#include "console/servers/EntiteAdministrableListeServeursADistance.h"
#include "console/servers/FrameBandeauZororo.h"
#include "console/servers/GestionServeurAdministrePonteral.h"
#include "console/servers/ParametresRechercheUDP.h"
#include "console/shell/FicheAProposDe.h"
#include "console/shell/I_VerrouillageAdministration.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/application/ApplicationFermetureApplicationSoeurs.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/errors/TraitementDiffere.h"

KV_CLASSE_IMPL(TApplicationConsoral)

namespace
{
// Lets the constructor accept null, in which case the console's own information is created. The
// result is an owning reference, so the bare pointer taken from it in the initialiser list stays
// valid for the whole call of the base constructor.
TRef<IInformationApplication> InformationOuConsole(IInformationApplication* AInformation)
{
  return AInformation ? TRef<IInformationApplication>(AInformation) : CreerInformationApplicationConsole();
}

// Ports no remote server may use: the relay's own.
const std::vector<std::uint16_t> PORTS_INTERDITS = {49300, 49400, 49500, 49600};
}  // namespace

// PORTS_INTERDITS is a vector filled during static initialisation, so an object of this class must
// not be built by a static initialiser of another source, where the list could still be empty.
TApplicationConsoral::TApplicationConsoral(IInformationApplication* AInformation)
    : TApplicationAdminServeur(InformationOuConsole(AInformation).get(), nullptr, PORTS_INTERDITS)
{
  // The console's product options, before the option files read at the start: the internal
  // menu only where the machine's registry asks for it.
  OptionsCommunProduits.VerifRegistreMenuKovalin = true;
}

TApplicationConsoral::~TApplicationConsoral() = default;

void TApplicationConsoral::Initialiser()
{
  // The base goes first: the list of persistences looked up just below has to be registered by
  // then.
  TApplicationAdminServeur::Initialiser();
  TRef<IPersistanceParametresApplicatif> parametres =
      DictionnaireExtensions().GetExtension<IListePersistanceParametresApplicatif>()->Persistance(NDS_Application);
  AjouterExtension(IOutilDuree::IID, TRef<IOutilDuree>(NouveauRef<TOutilDuree>()));
  AjouterExtension(IParametresRechercheUDP::IID,
                   TRef<IParametresRechercheUDP>(
                       NouveauRef<TParametresRechercheUDP>(parametres.get(), ParametresRechercheUDPParDefaut()).get()));
  // The skin is optional here; without one the colour set is simply not applied at this point.
  // Personnaliser passes on the same set through its structure.
  if (TRef<IGestionSkin> skin = GestionSkin()) skin->SetJeuxCouleursCourant(JeuCouleursIdentite);
}

void TApplicationConsoral::Finaliser()
{
  // Withdrawn in the reverse order of Initialiser, and before the base class takes down its own
  // services.
  SupprimerExtension(IParametresRechercheUDP::IID);
  SupprimerExtension(IOutilDuree::IID);
  TApplicationAdminServeur::Finaliser();
}

// Works only through its two output structures; the unnamed flag has no influence on the result.
void TApplicationConsoral::Personnaliser(IExecuteurRequetesHttp* ASessions, IAttente* AAttente, bool, IDOMDocument* AInfoProtection,
                                         TypePersonnalisationAffichage& APersonnalisation,
                                         TypePersonnalisationInstanciationServeursAdministres& AInstanciation)
{
  APersonnalisation.NomImageProduit = "IconeLogoMR";
  APersonnalisation.NomImageVerrouillage = "AccueilReseau";
  APersonnalisation.LogoEnteteFicheAssistance = "IconeLogoMRViewerGeogebra";
  APersonnalisation.StrechImageVerrouillage = false;
  // Cleared explicitly, so that a value the caller had already put in the structure does not
  // survive.
  APersonnalisation.NomImageBoutonDemarrer.clear();
  APersonnalisation.IdentifiantMFicheDemarrer.clear();
  APersonnalisation.JeuxCouleursAffichage = JeuCouleursIdentite;
  // Black in dark mode, otherwise a light grey with 248 in each of its three components; as they
  // are equal, the order of the channels makes no difference.
  APersonnalisation.CouleurFond = EstModeSombre() ? 0 : 0xF8F8F8;
  APersonnalisation.TitreMenuAjoutServeur = "Ajouter un relais ...";
  TRef<IGestionTraitementDiffere> traitements;
  DictionnaireExtensions().TryGetExtension(traitements);
  // Optional: when no secondary update client is registered, the factory below receives a null
  // pointer for it.
  TRef<IClientSvcMajSecondaire> client;
  DictionnaireExtensions().TryGetExtension(client);
  AInstanciation.Instanciateur = TRef<IInstanciateurGestionServeurAdministre>(
      NouveauRef<TInstanciateurGestionServeurAdministrePonteral>(ASessions, AAttente, AInfoProtection, traitements.get(),
                                                                 GetInformationApplication().get(), client.get())
          .get());
  AInstanciation.InstanciateurFrameBandeau = TRef<IInterface>(NouveauRef<TInstanciateurFrameBandeauPonteral>().get());
}

void TApplicationConsoral::PersonnaliserInstanciateurServeurs(TypePersonnalisationInstanciateurServeurs& AInstanciateur,
                                                              IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                                                              bool AListeActive, IDOMDocument* AInfoProtection)
{
  // Called first so that the entity and the banner set below replace whatever the base class
  // chose.
  TApplicationAdminServeur::PersonnaliserInstanciateurServeurs(AInstanciateur, ASessions, AAttente, AListeActive,
                                                               AInfoProtection);
  // Without an active list the settings of the base class stand alone: neither the entity for
  // adding servers nor its banner is installed.
  if (!AListeActive) return;
  TDictionnaireExtensions& d = DictionnaireExtensions();
  TRef<IVerrouillageAdministrationAuthentification> verrouillage;
  d.TryGetExtension(verrouillage);
  TRef<IGestionTraitementDiffere> traitements;
  d.TryGetExtension(traitements);
  TRef<IListeServeursAdministresADistance> liste = d.GetExtension<IListeServeursAdministresADistance>();
  AInstanciateur.EntiteInstanciateurServeurs = TRef<TEntiteAdministrable>(
      NouveauRef<TEntiteAdministrableListeServeursADistance>(
          verrouillage.get(), traitements.get(), LoadResString(EntiteListeServeursADistance_RS_NomEntite), std::string(),
          "IconeAjouterServeur", "IconeZororo64", liste.get(), PORT_SERVEUR_A_DISTANCE_PAR_DEFAUT, std::string(),
          std::string())
          .get());
  TRef<IInformationApplication> information = GetInformationApplication();
  // The function given to the banner captures a counted reference to the information and not this
  // object, so the box keeps its data for as long as the banner factory holds the function.
  AInstanciateur.InstanciateurFrameBandeau = TRef<IInterface>(
      NouveauRef<TInstanciateurFrameBandeauListeServeursADistance>(
          [information] {
            // A local object is enough because ShowModal returns only when the box has been
            // closed.
            TFicheAProposDeUlvane fiche;
            fiche.Initialiser(information.get());
            fiche.ShowModal();
          },
          std::string())
          .get());
}

// The order of the tests matters, since "maj" is looked for among all the parameters and the other
// modes only in the first one. "CONFIG_ADMIN_WINDOWS x maj" therefore opens the configuration form
// with "x", whereas "INSTALLATION_ADMINADISTANCE maj" starts the update mode.
std::unique_ptr<TApplicationKovalin> InstancierApplication()
{
  TRef<IInformationApplication> information = CreerInformationApplicationConsole();
  // Without parameters this is an empty string, which equals none of the mode names, so the choice
  // falls through to the console.
  const std::string premier = TLigneDeCommande::ParamCount() >= 1 ? TLigneDeCommande::ParamStr(1) : std::string();
  if (premier == "CONFIG_ADMIN_WINDOWS")
    return std::make_unique<TApplicationConfigAdminWindows>(
        information.get(), TLigneDeCommande::ParamCount() >= 2 ? TLigneDeCommande::ParamStr(2) : std::string());
  if (TLigneDeCommande::ParametrePresent("maj"))
    return std::make_unique<TApplicationAdminServeurPourMaJ>(information.get(), GAI_Zororo);
  if (premier == "INSTALLATION_ADMINADISTANCE")
    return std::make_unique<TApplicationInstallationAdminADistance>(information.get());
  // The only mode that is not given the information created above; that reference is simply
  // released on return.
  if (premier == "FERMETUREAPPSOEURS") return std::make_unique<TApplicationFermetureApplicationSoeurs>();
  // Also reached with an unknown first parameter: it is not refused here, and the ordinary console
  // starts. The names are compared exactly, so a mode written in lower case ends here as well.
  return std::make_unique<TApplicationConsoral>(information.get());
}
