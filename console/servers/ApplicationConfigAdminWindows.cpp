/*
 * Runs the host configuration form as a program of its own. Initialiser registers the skin,
 * message, image and HTTP services and then reads the request into FParam; Demarrer hands it to
 * the form, whose closing stops the main loop. A stop signal takes another path, FermerPourArret,
 * which dismisses the modal boxes one after the other on a timer before it closes the form.
 * FArretDemande joins the two paths, so that a stop received while the request is still being
 * handled prevents the window from being shown.
 */
#include "console/servers/ApplicationConfigAdminWindows.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <cstdlib>

#include "console/mail/SessionsClientsHttpAppGraphique.h"
#include "console/shell/ClientSvcMajGraphique.h"
#include "console/shell/GestionMessageSimpleSkin.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/I_Attente.h"
#include "framework/core/LigneDeCommande.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"
#include "platform/gui/SignauxArretQt.h"

KV_CLASSE_IMPL(TApplicationConfigAdminWindows)

TApplicationConfigAdminWindows::TApplicationConfigAdminWindows(IInformationApplication* AInformation,
                                                               std::string AParametre)
    : TApplicationKovalinBoucle(AInformation, nullptr, false), FParamStr(std::move(AParametre))
{
}

// Kept out of the header, where TSignauxArretQt is only declared: the unique_ptr that owns it
// needs the complete type to delete it.
TApplicationConfigAdminWindows::~TApplicationConfigAdminWindows() = default;

void TApplicationConfigAdminWindows::Initialiser()
{
  TApplicationKovalinBoucle::Initialiser();
  AjouterExtension(IGestionSkin::IID, TRef<IGestionSkin>(NouveauRef<TGestionSkin>(&GestionnaireInvocateursMultiples()).get()));
  AjouterExtension(IPileGestionMessageSimple::IID,
                   TRef<IPileGestionMessageSimple>(
                       NouveauRef<TPileGestionMessageSimple>(NouveauRef<TGestionMessageSimpleSkin>(1).get()).get()));
  AjouterExtension(IGestionCacheImages::IID, TRef<IGestionCacheImages>(NouveauRef<TGestionCacheImages>().get()));
  AjouterExtension(ISessionsClientsHttp::IID,
                   TRef<ISessionsClientsHttp>(
                       NouveauRef<TSessionsClientsHttpAppGraphique>(GetInformationApplication().get(),
                                                                    GetDossierSpecial().get())
                           .get()));
  // Must come before the test below, which depends on a field it fills, and after the base
  // initialisation, since it uses the special folder.
  LireParametres();
  // Asked by the caller: the update service's requests reach this window too.
  if (FParam.SignalementSvcMiseAJour)
  {
    TypeCollaborateursClientSvcMaj c;
    c.InformationApplication = GetInformationApplication();
    DictionnaireExtensions().TryGetExtension(c.Attente);
    c.Persistance = TRef<IPersistanceParametresApplicatif>(
        TPersistanceParametresApplicatif::CreateConfigXcfg(GetDossierSpecial().get(), NDS_AppliVersionnee, std::string(), nullptr)
            .get());
    c.Evenements = &GestionnaireInvocateursMultiples();
    c.TerminerApplication = [] {
      if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
    };
    TRef<IClientBasNiveauSvcMaj> bas(
        NouveauRef<TClientBasNiveauSvcMajGraphique>(std::move(c), TypeParamClientSvcMaj{}, true).get());
    AjouterExtension(IClientSvcMaj::IID, TRef<IClientSvcMaj>(NouveauRef<TClientSvcMajGraphique>(bas.get()).get()));
  }
}

void TApplicationConfigAdminWindows::LireParametres()
{
  if (!FParamStr.empty())
  {
    FParam = TypeParamConfigAdminWindows::DepuisTexte(FParamStr);
    // Anyone may write this command line, and pkexec runs it as root: the folder must be
    // the asking user's own data folder, the service's program root's alone.
    const std::string propre = GetDossierSpecial()->DossierDonnees();
    // Under pkexec the process is root and its own data folder is not the asking user's, so the
    // expected folder is worked out for that user. Both conditions count: with effective user 0
    // and PKEXEC_UID set the folder is recomputed, while a plain root session or an ordinary user
    // keeps its own.
    std::string attendu = propre;
    if (::geteuid() == 0 && std::getenv("PKEXEC_UID"))
      attendu = DossierDonneesConsoleUtilisateur(UtilisateurConsole(), DossiersXdg::DossierDonnees(), propre);
    VerifierRequeteInstanceElevee(FParam, attendu);
    return;
  }
  FParam = TypeParamConfigAdminWindows{};
  FParam.Affichages = TypeAffichagesConfigAdminWindows{cawServeurHttp, cawServices};
  const std::string chemin = Fichiers::CheminExecutable();
  // The title is what follows the last separator: in "/opt/app/console" it is at index 8, so
  // substr(9) gives "console". Without a separator the whole path is used.
  const std::size_t p = chemin.find_last_of("/\\:");
  FParam.Titre = p == std::string::npos ? chemin : chemin.substr(p + 1);
}

void TApplicationConfigAdminWindows::Demarrer()
{
  // The stop request of a sister copy or of the system, from the request's first box on.
  FSignaux = std::make_unique<TSignauxArretQt>(std::vector<int>{SIGINT, SIGTERM}, std::vector<int>{},
                                               [this](int) { FermerPourArret(100); });
  FFicheConfig = std::make_unique<TFicheConfigAdminWindows>();
  TRef<IExecuteurRequetesHttp> sessions;
  DictionnaireExtensions().TryGetExtension(sessions);
  TRef<IAttente> attente;
  DictionnaireExtensions().TryGetExtension(attente);
  if (TRef<IGestionSkin> skin = DictionnaireExtensions().GetExtension<IGestionSkin>())
    skin->AppliquerSkinData(FFicheConfig.get(), 0);
  // Nothing left to show: the run ends without a window.
  if (!FFicheConfig->Executer(FParam, sessions.get(), attente.get()) || FArretDemande) throw EAbort();
  // Set once Executer has accepted the request; from here on, a closing by the user or by
  // FermerPourArret ends the run the same way.
  FFicheConfig->SetOnClose([](TCloseAction&) {
    if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
  });
  FFicheConfig->show();
}

// Each call dismisses at most one box, then tries again 50 ms later. From 100 tries this lasts
// about 5 seconds; at 0 the form is closed even if a box is still open.
void TApplicationConfigAdminWindows::FermerPourArret(int AEssais)
{
  // Set before anything else, because the form may still be inside Executer: Demarrer reads the
  // flag on return and aborts instead of showing the window.
  FArretDemande = true;
  QWidget* modale = QApplication::activeModalWidget();
  if (modale && modale != FFicheConfig.get() && AEssais > 0)
  {
    if (auto* forme = dynamic_cast<TKVCustomForm*>(modale))
      forme->SetModalResult(mrCancel);
    else if (auto* dialogue = qobject_cast<QDialog*>(modale))
      dialogue->reject();
    else
      modale->close();
    // Its loop is left once this handler returns; the next box is looked at then.
    QTimer::singleShot(50, [this, AEssais] { FermerPourArret(AEssais - 1); });
    return;
  }
  // The form may not exist yet or may still be hidden when the signal comes; the flag alone then
  // carries the stop to Demarrer.
  if (FFicheConfig && FFicheConfig->isVisible()) FFicheConfig->close();
}

void TApplicationConfigAdminWindows::Arreter()
{
  // The signal handler uses this object and the form, so it goes before the form is destroyed.
  FSignaux.reset();
  FFicheConfig.reset();
  TApplicationKovalinBoucle::Arreter();
}

void TApplicationConfigAdminWindows::Finaliser()
{
  // Reverse order of registration. The update client is in the list even though Initialiser adds
  // it only on request.
  for (const TGUID& g : {IClientSvcMaj::IID, ISessionsClientsHttp::IID, IGestionCacheImages::IID,
                         IPileGestionMessageSimple::IID, IGestionSkin::IID})
    SupprimerExtension(g);
  TApplicationKovalinBoucle::Finaliser();
}
