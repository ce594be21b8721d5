#include "relay/ApplicationPonteral.h"

#include "CommitPonteral.h"

#include <csignal>
#include <cstdio>
#include <set>

#include "relay/ApplicationClientPourMaJ.h"
#include "relay/ApplicationInstallationHebergee.h"
#include "relay/CodesSortiePonteral.h"
#include "relay/SignalementOperateur.h"
#include "relay/VerificationAvantDemarrage.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplContexteExecution.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/ApplicationFermetureApplicationSoeurs.h"
#include "framework/application/ApplicationMinAffichageMessage.h"
#include "framework/application/InitialisationPlateforme.h"
#include "framework/application/LancementServeurSansServiceNT.h"
#include "framework/application/OptionsWrapper.h"
#include "framework/application/Traduction.h"
#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/Chaines.h"
#include "framework/core/Format.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/MethodesMathematique.h"
#include "framework/core/ReouvertureFichiers.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/transport/Chiffrement.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TApplicationPonteral)

namespace
{
// The cipher checks itself during the build, before any secret is read.
const bool g_autoTest = (AjouterRoutineInitialisation(&AutoTestChiffrement, false), true);

// The message that stands for a start (outside the service, say) is said as the relay's
// other lines are, and is the cause systemd shows.
class TApplicationMessagePonteral : public TApplicationMinAffichageMessage
{
public:
  using TApplicationMinAffichageMessage::TApplicationMinAffichageMessage;

protected:
  void Afficher(const std::string& AMessage) override { EcrireLigneOperateur(2, AMessage); }
};
}  // namespace

TRef<IParametresServicesNT> InstancierParametresServicesNTPonteral(IInformationApplication* AInformationApplication,
                                                                  IGestionArretApp* AGestionArret,
                                                                  IContexteExecution* AContexteExecution,
                                                                  const std::string& ALogin, const std::string& AMotDePasse)
{
  return InstancierParametresServicesNTPonteral(AInformationApplication, AGestionArret, AContexteExecution,
                                                Fichiers::CheminExecutable(), ALogin, AMotDePasse);
}

TRef<IParametresServicesNT> TApplicationPonteral::CreerParametresServicesNT(
    IInformationApplication* AInformationApplication, IGestionArretApp* AGestionArret,
    IContexteExecution* AContexteExecution)
{
  return InstancierParametresServicesNTPonteral(AInformationApplication, AGestionArret, AContexteExecution,
                                                std::string(), std::string());
}

std::unique_ptr<TApplicationKovalin> InstancierApplication()
{
  try
  {
    TRef<IInformationApplication> information(
        NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_Zororo, true, FRANCE, 0));
    // The first parameter comes before any switch.
    if (std::unique_ptr<TApplicationKovalin> installation = InstancierInstallationHebergee(information.get()))
      return installation;
    // The update-client mode: the switch wins over the sibling-closing parameter.
    if (TLigneDeCommande::ParametrePresent("maj"))
    {
      TRef<IContexteExecution> contexte = CreerDepuisLigneDeCommande("Serveur", 0, std::string(), true, false);
      return std::make_unique<TApplicationClientPourMaJ>(information.get(), contexte.get(), PKV_MIRELTO, "MIRELTO",
                                                         TypeProduitsKovalin{PKV_MIRELTO},
                                                         TypeGenresApplicationKovalin{GAI_ServeurDonnees}, GAI_Zororo);
    }
    if (TLigneDeCommande::ParamCount() < 1 || TLigneDeCommande::ParamStr(1) != "FERMETUREAPPSOEURS")
    {
      // The option that allows a start outside the service lives in the options files,
      // read here already since the check comes before the application's build.
      TOptionsWrapper::LireFichiersDeclares();
      VerifierLancementServeurSansServiceNT();
      // A malformed channel key would only show at the first peer's message: refuse it now.
      CleCanalParDefaut();
      TRef<IContexteExecution> contexte = CreerDepuisLigneDeCommande("Serveur", 0, std::string(), true, false);
      return std::make_unique<TApplicationPonteral>(information.get(), contexte.get());
    }
    return std::make_unique<TApplicationFermetureApplicationSoeurs>();
  }
  catch (const ELancementHorsService& e)
  {
    return std::make_unique<TApplicationMessagePonteral>(e.Message(), std::string(), CODE_SORTIE_LIGNE_DE_COMMANDE);
  }
  catch (const Exception& e)
  {
    return std::make_unique<TApplicationMessagePonteral>(e.Message(), std::string());
  }
}

TypeDemandeLigneDeCommande AnalyserLigneDeCommandePonteral(std::string& AOption)
{
  // The switches the program reads, with or without a value; "svc" in any case.
  static const std::set<std::string> avecValeur = {"Serveur",  "Locale",     "ForcerSuffixeVORIApp", "MettreAJourDll",
                                                   "instance", "ExeOriginal", "Contexte"};
  static const std::set<std::string> sansValeur = {"maj", "traces", "RechercherUniquement", "SAV",
                                                   "CopieLocale", "DebugSimulerDistant", "NumerosClesTraduction"};
  const std::int32_t n = TLigneDeCommande::ParamCount();
  for (std::int32_t i = 1; i <= n; ++i)
  {
    const std::string p = TLigneDeCommande::ParamStr(i);
    if (p == "--help" || p == "-h") return TypeDemandeLigneDeCommande::Aide;
    if (p == "--version") return TypeDemandeLigneDeCommande::Version;
  }
  bool verifier = false;
  for (std::int32_t i = 1; i <= n; ++i)
  {
    const std::string p = TLigneDeCommande::ParamStr(i);
    if (p == "--verifier")
    {
      verifier = true;
      continue;
    }
    // The hosted installation's parameters follow its first parameter ("-": standard input).
    if (i == 2 && TLigneDeCommande::ParamStr(1) == "INSTALLATION_HB") continue;
    if (p.size() < 2 || p[0] != '-') continue;
    const std::string nom = p.substr(1);
    if (avecValeur.count(nom))
    {
      // A value left out would be read as empty (a context generated in its place).
      if (i == n || TLigneDeCommande::ParamStr(i + 1).empty())
      {
        AOption = p;
        return TypeDemandeLigneDeCommande::ValeurManquante;
      }
      ++i;
    }
    else if (!sansValeur.count(nom) && MinusculesInvariantes(nom) != "svc")
    {
      AOption = p;
      return TypeDemandeLigneDeCommande::OptionInconnue;
    }
  }
  return verifier ? TypeDemandeLigneDeCommande::Verifier : TypeDemandeLigneDeCommande::Executer;
}

namespace
{
int ExecuterProgramme()
{
  std::string option;
  switch (AnalyserLigneDeCommandePonteral(option))
  {
    case TypeDemandeLigneDeCommande::Aide:
      std::fputs(LoadResString(ApplicationPonteral_RS_Utilisation).c_str(), stdout);
      return CODE_SORTIE_ARRET;
    case TypeDemandeLigneDeCommande::Version:
      std::printf("ponteral %s (%s)\n", VersionExecutable().EnChaine(".").c_str(), KV_COMMIT_PONTERAL);
      return CODE_SORTIE_ARRET;
    case TypeDemandeLigneDeCommande::OptionInconnue:
      EcrireLigneOperateur(2, Format(LoadResString(ApplicationPonteral_RS_OptionInconnue_S), {option}));
      std::fputs(LoadResString(ApplicationPonteral_RS_Utilisation).c_str(), stderr);
      return CODE_SORTIE_LIGNE_DE_COMMANDE;
    case TypeDemandeLigneDeCommande::ValeurManquante:
      EcrireLigneOperateur(2, Format(LoadResString(ApplicationPonteral_RS_ValeurManquante_S), {option}));
      std::fputs(LoadResString(ApplicationPonteral_RS_Utilisation).c_str(), stderr);
      return CODE_SORTIE_LIGNE_DE_COMMANDE;
    case TypeDemandeLigneDeCommande::Verifier: return VerifierParametresPonteral();
    case TypeDemandeLigneDeCommande::Executer: break;
  }
  // Texts come from the language module beside the program: without it the build fails.
  ActiverTraduction();
  auto boucle = CreerBoucleAsio();
  DefinirBouclePrincipale(boucle.get());
  int code = 0;
  {
    std::unique_ptr<TApplicationKovalin> application = InstancierApplication();
    if (application)
    {
      try
      {
        application->Execute();
      }
      catch (...)
      {
        application.reset();
        DefinirBouclePrincipale(nullptr);
        throw;
      }
    }
    code = CodeSortieApplication();
  }
  DefinirBouclePrincipale(nullptr);
  const int codeRaison = CodeSortieRaisonArret(TSingletonServiceNTKovalin::RaisonArret());
  return codeRaison != 0 ? codeRaison : code;
}
}  // namespace

int ExecuterProgrammePonteral()
{
  RetenirSocketNotification();
  // A write that fails anywhere in the program is said where the operator looks.
  RecopierEchecsEcriture();
  // SIGHUP (logrotate's postrotate) reopens the journals and traces; the relay runs on.
  DefinirRapportReouverture([] { EcrireLigneOperateur(0, LoadResString(ApplicationPonteral_RS_Reouverture)); });
  // A stop asked while the start is under way is not left waiting for the start's end.
  DefinirSignalAvantBoucle([](int ASignal) {
    if (ASignal == SIGHUP) return false;
    const std::string ligne = Format(LoadResString(ApplicationPonteral_RS_ArretPendantDemarrage_S),
                                     {std::string(ASignal == SIGINT ? "SIGINT" : "SIGTERM")});
    EcrireLigneOperateur(0, ligne);
    NotifierGestionnaireServices("STOPPING=1\nSTATUS=" + ligne);
    return true;
  });
  int code = CODE_SORTIE_ERREUR_INTERNE;
  try
  {
    code = ExecuterProgramme();
  }
  catch (const std::exception& e)
  {
    EcrireLigneOperateur(2, e.what());
  }
  // systemd shows why the relay ended, not its last state while it ran. A stop for a reason
  // of the service (an update, copies) is said in words, with who asked for it.
  if (code == CodeSortieRaisonArret(RA_MiseAJour) || code == CodeSortieRaisonArret(RA_TropInstancesLancees))
  {
    const std::string cause =
        Format(LoadResString(ApplicationPonteral_RS_ArretRaison_S), {TSingletonServiceNTKovalin::TexteRaisonArret()});
    EcrireLigneOperateur(code == CodeSortieRaisonArret(RA_MiseAJour) ? 0 : 2, cause);
    NotifierGestionnaireServices("STATUS=" + cause);
  }
  else if (code != CODE_SORTIE_ARRET)
  {
    std::string cause = DerniereErreurOperateur();
    if (cause.empty()) cause = Format(LoadResString(ApplicationPonteral_RS_ArretCode_D), {static_cast<std::int64_t>(code)});
    NotifierGestionnaireServices("STATUS=" + cause);
  }
  return code;
}
