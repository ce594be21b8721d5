/*
 * Feeds a blacklist engine with what happens on TCP servers, remote peers and logins, and returns
 * the engine's verdicts to the servers. The constructor builds the engine and the objects that
 * lean on it, subscribes to the login events, reads the stored settings, then applies the security
 * level. Subscription objects, made for a server or a peer, relay openings, reads, format errors
 * and disconnections to the follower. The channel table FCanaux links a channel name to its
 * address and, once known, its machine; read verdicts, login counts and the application check rely
 * on it. Changing a mode or the level empties the blacklist, recomputes the limits and saves.
 */
#include "relay/login/BlackListageServeurTCP.h"

#include <atomic>
#include <unordered_map>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "framework/transport/I_ControleurBlacklistage.h"
#include "framework/transport/I_KvClientServeur.h"
#include "framework/transport/KvServeur.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/security/StockageParametresSecurite.h"
#include "relay/security/SuiviConnexionsBlacklistage.h"
#include "framework/security/UtilitaireInfoProtection.h"

KV_CLASSE_IMPL(TBlackListageServeurTCP)

namespace
{
// The check before the server is put in service.
class TControleurBlacklistageAvantActivation
{
public:
  TControleurBlacklistageAvantActivation(IServeur* AServeur, TBlackListageClientServeur* ABlackListe)
      : FServeur(AServeur), FBlackListe(ABlackListe)
  {
    // The handler keeps this, so the object must stay at one address for as long as it is
    // subscribed; that is why copying is deleted below.
    FAbonnement = FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementQueryActivation>().Abonner(
        [this](const TypeContexteActivation&) { FBlackListe->ControlerParametresAvantActivation(); });
  }
  ~TControleurBlacklistageAvantActivation()
  {
    FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementQueryActivation>().Desabonner(FAbonnement);
  }
  TControleurBlacklistageAvantActivation(const TControleurBlacklistageAvantActivation&) = delete;
  TControleurBlacklistageAvantActivation& operator=(const TControleurBlacklistageAvantActivation&) = delete;

private:
  // Holds the server so that the destructor can still reach its event manager to unsubscribe.
  TRef<IServeur> FServeur;
  // Not owned: the engine belongs to the follower and must outlive this subscription.
  TBlackListageClientServeur* FBlackListe;
  std::uint64_t FAbonnement = 0;
};

// On a server: its reports as events, and its verdicts on channels as the checker's calls.
class TAbonnementBlacklistageServeur : public TObjetInterfacable,
                                       public virtual IAbonnementBlacklistage,
                                       private IControleurBlacklistage
{
public:
  KV_INTERFACES(IAbonnementBlacklistage)
  using Heritee = TObjetInterfacable;
  TAbonnementBlacklistageServeur(TBlackListageServeurTCP* ASuivi, IServeur* AServeur)
      : TObjetInterfacable(true), FServeur(AServeur), FSuivi(ASuivi)
  {
    // The settings check works on the follower's own engine, so this object has to go before that
    // engine does.
    FControleur = std::make_unique<TControleurBlacklistageAvantActivation>(AServeur, &ASuivi->Moteur());
    TGestionnaireInvocateursMultiples& g = AServeur->GetGestionnaireEvenements();
    FAbonnements[0] = g.GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Abonner(
        [ASuivi](const std::string& C, const std::string& R) { ASuivi->SurMauvaisFormatEchangeDonnees(C, R); });
    FAbonnements[1] = g.GetInvocateur<TEvenementDeconnexionServeur>().Abonner(
        [ASuivi](const std::string& C) { ASuivi->SurDeconnexionServeur(C); });
    // Verdicts on openings and reads need a TKvServeur, which has a place for a controller.
    // Another kind of server still reports its two events, but asks for no verdict.
    if (auto* serveur = dynamic_cast<TKvServeur*>(AServeur)) serveur->Serveur().SetControleurBlacklistage(this);
  }
  void Desabonner() override
  {
    // A null server marks a subscription already undone, so a second call does nothing.
    if (!FServeur) return;
    // The controller is taken off only if it is still this object; one installed since by another
    // subscription stays in place.
    if (auto* serveur = dynamic_cast<TKvServeur*>(FServeur.get());
        serveur && serveur->Serveur().ControleurBlacklistage() == static_cast<IControleurBlacklistage*>(this))
      serveur->Serveur().SetControleurBlacklistage(nullptr);
    TGestionnaireInvocateursMultiples& g = FServeur->GetGestionnaireEvenements();
    g.GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Desabonner(FAbonnements[0]);
    g.GetInvocateur<TEvenementDeconnexionServeur>().Desabonner(FAbonnements[1]);
    FControleur.reset();
    FServeur = nullptr;
    // From here the verdict methods below find no follower and answer with their starting value,
    // accepted.
    FSuivi = nullptr;
  }

private:
  // IControleurBlacklistage
  bool BlacklistageSurOuvertureCanal(const std::string& AAdresseIp) override
  {
    // The follower takes the verdict by reference and can turn it to false; with no follower left
    // the opening is accepted.
    bool acceptee = true;
    if (FSuivi) FSuivi->SurOuvertureCanal(AAdresseIp, acceptee);
    return acceptee;
  }
  bool BlacklistageSurLectureDonnees(const std::string& ANomCanal, std::int64_t& ADureeRefusMs) override
  {
    bool acceptee = true;
    if (FSuivi) FSuivi->SurLectureDonnees(ANomCanal, acceptee, ADureeRefusMs);
    return acceptee;
  }
  bool BlacklistageSurLectureDonneesCanalGarde(std::string_view ANomCanal, TJetonCanalBlacklistage& AJeton,
                                               std::int64_t& ADureeRefusMs) override
  {
    bool acceptee = true;
    // The mark kept with the connection spares a search by channel name at each read; the follower
    // checks it and renews it when needed.
    if (FSuivi) FSuivi->SurLectureDonnees(ANomCanal, AJeton, acceptee, ADureeRefusMs);
    return acceptee;
  }

  TRef<IServeur> FServeur;
  TBlackListageServeurTCP* FSuivi;
  std::unique_ptr<TControleurBlacklistageAvantActivation> FControleur;
  // Slot 0 is the bad format event, slot 1 the disconnection; Desabonner relies on these
  // positions.
  std::uint64_t FAbonnements[2] = {};
};

// Watches the identifiers added to and removed from a peer. An added one whose protection document
// and channel name are both found has its machine attached to the channel; a removed one makes the
// follower forget that channel.
class TAbonnementBlacklistageInterlocuteur : public TAbonneInterlocuteurBase, public virtual IAbonnementBlacklistage
{
public:
  KV_INTERFACES(IAbonnementBlacklistage)
  using Heritee = TAbonneInterlocuteurBase;
  TAbonnementBlacklistageInterlocuteur(TBlackListageServeurTCP* ASuivi, IInterlocuteur* AInterlocuteur)
      : FSuivi(ASuivi), FInterlocuteur(AInterlocuteur)
  {
    FInterlocuteur->GetAbonnes().Abonner(this);
  }
  void Desabonner() override
  {
    // The null peer plays the same part as the null server above: the work is done once, and later
    // calls return at once.
    if (!FInterlocuteur) return;
    FInterlocuteur->GetAbonnes().Desabonner(this);
    FInterlocuteur = nullptr;
    FSuivi = nullptr;
  }

  void SurAjoutIdentifiantImage(const TGUID& AIdentifiant) override
  {
    if (!FSuivi) return;
    const TRef<IDOMDocument> document = InfoProtectionDistante(FInterlocuteur.get(), AIdentifiant);
    std::string canal;
    if (!document || !NomCanalDistant(FInterlocuteur->GetItineraire(AIdentifiant), canal)) return;
    // The channel is remembered only after a successful identification, so removing an identifier
    // that was never identified forgets no channel.
    if (FSuivi->IdentifierMachineCanal(document.get(), canal)) FInterlocuteursCanaux[AIdentifiant] = canal;
  }
  void SurSuppressionIdentifiantImage(const TGUID& AIdentifiant) override
  {
    const auto it = FInterlocuteursCanaux.find(AIdentifiant);
    if (it == FInterlocuteursCanaux.end()) return;
    // Copied before the erase, which destroys the string held in the table. The name comes from
    // the table and not from the route, so the removal does not depend on the route still being
    // there.
    const std::string canal = it->second;
    FInterlocuteursCanaux.erase(it);
    if (FSuivi) FSuivi->SurDeconnexionServeur(canal);
  }
  void SurVerificationContraintesApplicatives(const TGUID& AIdInterlocuteurImage) override
  {
    if (!FSuivi) return;
    const TRef<IDOMDocument> document = InfoProtectionDistante(FInterlocuteur.get(), AIdInterlocuteurImage);
    std::string canal;
    NomCanalDistant(FInterlocuteur->GetItineraire(AIdInterlocuteurImage), canal);
    // Neither the document nor the name is tested before this call: a null document, or a name
    // absent from the channel table, is refused by the exception thrown inside.
    FSuivi->VerifierContraintesApplicatives(document.get(), canal);
  }

private:
  TBlackListageServeurTCP* FSuivi;
  TRef<IInterlocuteur> FInterlocuteur;
  std::unordered_map<TGUID, std::string, THachageGUID> FInterlocuteursCanaux;
};

// What each security level sets: stage points and engine constants; -1 keeps the value.
struct TypeNiveau
{
  bool Desactiver;
  // The two delays accept -1 to keep the engine's value; Permanence has no such test and is set at
  // every level.
  std::int64_t DelaiAdresse, DelaiMachine, Permanence;
  std::int32_t LimiteNombre;
  // Points are unsigned and declared at every level, so 0 here means no points, not "keep".
  std::uint32_t Connexion, IdentificationMachine, Login, EchangeDonnees;
  // Signed and wider than the engine's 32-bit values so that -1 can be told apart from a real
  // limit; the cast is made after that test.
  std::int64_t LimiteMachine, ValeurSortie;
};
// Indexed by level minus 1: level 1 is the first row, which disables the blacklist and gives every
// stage 0 points, and level 4 is the last.
constexpr TypeNiveau NIVEAUX[4] = {
    {true, -1, -1, 3540000, -1, 0, 0, 0, 0, -1, -1},
    {false, 119000, 59000, 1860000, 1000, 1, 1, 100, 500, 500, 300},
    {false, 119000, 59000, 1860000, 1000, 2, 2, 100, 500, 300, 200},
    {false, 600000, 300000, 660000, 500, 5, 5, 100, 500, 300, 200},
};
}  // namespace

TBlackListageServeurTCP::TBlackListageServeurTCP(IInformationApplication* AInformationApplication,
                                                 TGestionnaireInvocateursMultiples* AGestionnaireEvenementsLogin,
                                                 IPersistanceParametresApplicatif* APersistance,
                                                 const TypeGenresApplicationKovalin& AServeursControles,
                                                 const TypeGenresApplicationKovalin& AClientsControles,
                                                 const std::string& ARepertoireJournaux, const std::string& ASousDossierLog)
    : TBlackListageServeurTCP(AInformationApplication, AGestionnaireEvenementsLogin, APersistance, AServeursControles,
                              AClientsControles, ARepertoireJournaux, ASousDossierLog, TOptionsEssai{})
{
}

TBlackListageServeurTCP::TBlackListageServeurTCP(IInformationApplication* AInformationApplication,
                                                 TGestionnaireInvocateursMultiples* AGestionnaireEvenementsLogin,
                                                 IPersistanceParametresApplicatif* APersistance,
                                                 const TypeGenresApplicationKovalin& AServeursControles,
                                                 const TypeGenresApplicationKovalin& AClientsControles,
                                                 const std::string& ARepertoireJournaux, const std::string& ASousDossierLog,
                                                 TOptionsEssai AEssai)
    : TObjetInterfacable(true), FInformationApplication(AInformationApplication),
      FGestionnaireEvenementsLogin(AGestionnaireEvenementsLogin)
{
  // Done before anything else so that the follower has its own version number by the time a
  // channel mark can be made.
  ChangerVersionCanaux();
  FBlackListageClientServeur = std::make_unique<TBlackListageClientServeur>(AServeursControles, AClientsControles,
                                                                            ARepertoireJournaux, std::move(AEssai.Horloge));
  FLimitation = std::make_unique<TLimitationDemandeDePresence>();
  // The storage reads and sets the level through these two functions, so FNiveauSecurite stays the
  // single copy and a level read from storage lands directly in it.
  FStockage = std::make_unique<TStockageParametresSecurite>(
      APersistance, FBlackListageClientServeur.get(),
      TStockageParametresSecurite::TNiveauSecurite{[this] { return FNiveauSecurite; },
                                                   [this](std::int32_t A) { FNiveauSecurite = A; }});
  // The log asks for the level when it needs it, so a later change is seen without telling it. It
  // also keeps the engine and the limitation, and must be destroyed before them.
  FLog = std::make_unique<TGestionLogBlackListage>([this] { return FNiveauSecurite; }, FBlackListageClientServeur.get(),
                                                   FLimitation.get(), ARepertoireJournaux, ASousDossierLog, AEssai.Boucle,
                                                   std::move(AEssai.HorlogeDate));
  // Without a login event manager the follower still works, but no login stage is counted.
  if (FGestionnaireEvenementsLogin)
  {
    TGestionnaireInvocateursMultiples& g = *FGestionnaireEvenementsLogin;
    // The order of these four is fixed: the destructor and the failure path below undo them by
    // index, 0 for identification up to 3 for the PIN reset code.
    FAbonnementsLogin = {
        g.GetInvocateur<TEvenementReponseIdentificationServeur>().Abonner(
            [this](const std::string& C, const TGUID& I, bool D, const std::string& S, TypeResultatReponseLogin R) {
              SurReponseIdentification(C, I, D, S, R);
            }),
        g.GetInvocateur<TEvenementReponseAuthentificationServeur>().Abonner(
            [this](const std::string& C, const TGUID& I, bool D, TypeResultatReponseLogin R) {
              SurReponseAuthentification(C, I, D, R);
            }),
        g.GetInvocateur<TEvenementVerificationCodePIN>().Abonner(
            [this](const std::string& C, const TGUID& I, bool D, bool S) { SurVerificationCodePIN(C, I, D, S); }),
        g.GetInvocateur<TEvenementVerificationCodeReinitPIN>().Abonner(
            [this](const std::string& C, const TGUID& I, bool D, bool S) { SurVerificationCodeReinitPIN(C, I, D, S); }),
    };
  }
  // The starting level, in force unless the reading that follows sets another through the
  // storage's setter.
  FNiveauSecurite = 3;
  // A constructor that throws gets no destructor call, while the four login handlers hold this;
  // left subscribed, they would run on a destroyed object.
  try
  {
    FStockage->Lire();
  }
  catch (...)
  {
    // Not built: the subscriptions made so far go.
    if (FGestionnaireEvenementsLogin)
    {
      TGestionnaireInvocateursMultiples& g = *FGestionnaireEvenementsLogin;
      g.GetInvocateur<TEvenementReponseIdentificationServeur>().Desabonner(FAbonnementsLogin[0]);
      g.GetInvocateur<TEvenementReponseAuthentificationServeur>().Desabonner(FAbonnementsLogin[1]);
      g.GetInvocateur<TEvenementVerificationCodePIN>().Desabonner(FAbonnementsLogin[2]);
      g.GetInvocateur<TEvenementVerificationCodeReinitPIN>().Desabonner(FAbonnementsLogin[3]);
    }
    throw;
  }
  // Must follow the reading, since the limits depend on the level and on the two modes held by the
  // engine.
  AppliquerNiveauSecurite();
  FLimitation->AppliquerNiveauSecurite(FNiveauSecurite);
  FLog->ReglerMinuterie();
}

TBlackListageServeurTCP::~TBlackListageServeurTCP()
{
  // Undone explicitly, not just released: a subscription object that is still held elsewhere then
  // has no follower to call.
  for (const TRef<IAbonnementBlacklistage>& a : FAbonnements) a->Desabonner();
  FAbonnements.clear();
  // Four entries mean that the constructor made its login subscriptions, which makes the indexes
  // below valid.
  if (FGestionnaireEvenementsLogin && FAbonnementsLogin.size() == 4)
  {
    TGestionnaireInvocateursMultiples& g = *FGestionnaireEvenementsLogin;
    g.GetInvocateur<TEvenementReponseIdentificationServeur>().Desabonner(FAbonnementsLogin[0]);
    g.GetInvocateur<TEvenementReponseAuthentificationServeur>().Desabonner(FAbonnementsLogin[1]);
    g.GetInvocateur<TEvenementVerificationCodePIN>().Desabonner(FAbonnementsLogin[2]);
    g.GetInvocateur<TEvenementVerificationCodeReinitPIN>().Desabonner(FAbonnementsLogin[3]);
  }
  // The storage and the log hold plain pointers to the engine, and the log one to the limitation,
  // so the users go first and the engine last.
  FStockage.reset();
  FLog.reset();
  FLimitation.reset();
  FBlackListageClientServeur.reset();
}

// ---------------------------------------------------------------------------
// Security level.

void TBlackListageServeurTCP::AppliquerNiveauSecurite()
{
  TBlackListageClientServeur& m = *FBlackListageClientServeur;
  // A level outside 1 to 4 takes nothing from the table, yet the mode adjustments after this block
  // still apply to the engine's current values.
  if (FNiveauSecurite >= 1 && FNiveauSecurite <= 4)
  {
    const TypeNiveau& n = NIVEAUX[FNiveauSecurite - 1];
    m.SetDesactiverLaBlackListe(n.Desactiver);
    if (n.DelaiAdresse >= 0) m.SetDelaiSortieBlackList(EntiteIP, n.DelaiAdresse);
    if (n.DelaiMachine >= 0) m.SetDelaiSortieBlackList(EntiteMachine, n.DelaiMachine);
    m.SetDelaiDePermanenceDansLaBlackListe(n.Permanence);
    if (n.LimiteNombre >= 0) m.SetLimiteNombreEnregistrementBlackList(n.LimiteNombre);
    // The last two arguments are points: the channel opening gives its own in the first, the
    // machine identification in the second.
    m.DeclarerEvenement("Connexion", false, true, n.Connexion, 0);
    m.DeclarerEvenement("IdentificationMachine", false, true, 0, n.IdentificationMachine);
    // The four login stages share one figure, 100 points at levels 2 to 4.
    for (const char* etape : {"Identification", "Authentification", "VerificationCodePIN", "VerificationCodeReinitPIN"})
      m.DeclarerEvenement(etape, true, true, n.Login, 0);
    m.DeclarerEvenement("EchangeDonnées", true, true, n.EchangeDonnees, 0);
    if (n.LimiteMachine >= 0) m.SetLimiteBlackListage(EntiteMachine, static_cast<std::uint32_t>(n.LimiteMachine));
    if (n.ValeurSortie >= 0)
    {
      m.SetValeurSortieBlacklistage(EntiteIP, static_cast<std::uint32_t>(n.ValeurSortie));
      m.SetValeurSortieBlacklistage(EntiteMachine, static_cast<std::uint32_t>(n.ValeurSortie));
    }
  }
  // When machines are tracked, an address gets ten times a machine's limit: at level 2, 500 for
  // the machine and 5000 for the address.
  if (m.ModeBlackListageMachine())
    m.SetLimiteBlackListage(EntiteIP, m.GetLimiteBlackListage(EntiteMachine) * 10);
  else
  {
    // Without machine tracking the address takes over the machine's figures, replacing what the
    // table just set: at level 2 its delay goes from 119000 to 59000 and its limit is 500. This
    // has to run after the table.
    m.SetLimiteBlackListage(EntiteIP, m.GetLimiteBlackListage(EntiteMachine));
    m.SetDelaiSortieBlackList(EntiteIP, m.GetDelaiSortieBlackList(EntiteMachine));
    m.SetValeurSortieBlacklistage(EntiteIP, m.GetValeurSortieBlacklistage(EntiteMachine));
  }
  if (m.ModePasDeBlacklistage())
  {
    // This mode raises both limits a thousandfold and leaves the points alone: at level 3 with
    // machine tracking, 300 becomes 300000 and 3000 becomes 3000000. It comes last because the
    // address limit is derived from the machine limit before scaling.
    m.SetLimiteBlackListage(EntiteMachine, m.GetLimiteBlackListage(EntiteMachine) * 1000u);
    m.SetLimiteBlackListage(EntiteIP, m.GetLimiteBlackListage(EntiteIP) * 1000u);
  }
}

void TBlackListageServeurTCP::Ecrire() { FStockage->Ecrire(); }

// ---------------------------------------------------------------------------
// IBlackListageServeurTCP

void TBlackListageServeurTCP::AbonnerServeur(IServeur* AServeur)
{
  // The object subscribes in its own constructor; the reference kept here holds it until the
  // follower's destructor undoes it.
  FAbonnements.push_back(TRef<IAbonnementBlacklistage>(NouveauRef<TAbonnementBlacklistageServeur>(this, AServeur).get()));
}

void TBlackListageServeurTCP::AbonnerInterlocuteur(IInterlocuteur* AInterlocuteur)
{
  FAbonnements.push_back(
      TRef<IAbonnementBlacklistage>(NouveauRef<TAbonnementBlacklistageInterlocuteur>(this, AInterlocuteur).get()));
}

bool TBlackListageServeurTCP::GetModePasDeBlackListage() { return FBlackListageClientServeur->ModePasDeBlacklistage(); }
bool TBlackListageServeurTCP::GetModeBlackListageMachine() { return FBlackListageClientServeur->ModeBlackListageMachine(); }

std::vector<TypeIPPosteConnecte> TBlackListageServeurTCP::GetListePostesConnectes()
{
  std::vector<TypeIPPosteConnecte> r;
  // Entries are moved out of the engine's list, leaving aside those with an empty address.
  for (TypeIPPosteConnecte& e : FBlackListageClientServeur->ListeIPPostesConnectes())
    if (!e.IP.EstVide()) r.push_back(std::move(e));
  return r;
}

std::vector<double> TBlackListageServeurTCP::GetDatesSaturation() { return FLimitation->ListeEvenementsLimitationDemandeDePresence(); }

void TBlackListageServeurTCP::GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications,
                                            bool& AGererParInterdiction,
                                            TypeParametreInterdictionApplication& AInterdictionApplication,
                                            TypeListeIPBlackListage& AListeIPBlackListage)
{
  ANiveauSecurite = FNiveauSecurite;
  AFiltrageDesApplications = FBlackListageClientServeur->FiltrageDesApplications();
  AGererParInterdiction = FBlackListageClientServeur->GererParInterdiction();
  AInterdictionApplication = FBlackListageClientServeur->InterdictionApplication();
  AListeIPBlackListage = FBlackListageClientServeur->GetListeIPBlackListage();
}

void TBlackListageServeurTCP::SetModePasDeBlackListage(bool AValeur)
{
  // The mode is set before the level is applied, because the limits are computed from it. The list
  // is emptied in between, so that no entry counted under the old mode meets the new limits.
  FBlackListageClientServeur->SetModePasDeBlacklistage(AValeur);
  FBlackListageClientServeur->EffacerBlacklist();
  AppliquerNiveauSecurite();
  Ecrire();
}

void TBlackListageServeurTCP::SetModeBlackListageMachine(bool AValeur)
{
  // Same order as for the other mode: this one decides whether the address limit is ten times the
  // machine's or equal to it.
  FBlackListageClientServeur->SetModeBlackListageMachine(AValeur);
  FBlackListageClientServeur->EffacerBlacklist();
  AppliquerNiveauSecurite();
  Ecrire();
}

void TBlackListageServeurTCP::SetNiveauSecurite(std::int32_t ANiveauSecurite)
{
  FNiveauSecurite = ANiveauSecurite;
  FLimitation->AppliquerNiveauSecurite(FNiveauSecurite);
  FBlackListageClientServeur->EffacerBlacklist();
  AppliquerNiveauSecurite();
  // The log reads the level through the function given at construction, so its timer is set again
  // once the level has changed.
  FLog->ReglerMinuterie();
  Ecrire();
}

void TBlackListageServeurTCP::SetOptionsSecurite(bool AFiltrageDesApplications, bool AGererParInterdiction)
{
  FBlackListageClientServeur->SetFiltrageDesApplications(AFiltrageDesApplications);
  FBlackListageClientServeur->SetGererParInterdiction(AGererParInterdiction);
  // Neither option enters into the computation of the limits, so the level is not applied again
  // and the blacklist is kept.
  Ecrire();
}

void TBlackListageServeurTCP::SetInterdictionApplication(const TypeParametreInterdictionApplication& AInterdictionApplication)
{
  FBlackListageClientServeur->SetInterdictionApplication(AInterdictionApplication);
  Ecrire();
}

void TBlackListageServeurTCP::AjouterIP(const TypeAdresseIP& AIp, TypeParametreSecuriteClientServeur AGenre)
{
  for (const TypeIPBlackListage& regle : FBlackListageClientServeur->GetListeIPBlackListage())
  {
    if (regle.Genre != AGenre) continue;
    // An empty end means that the rule has only its start, which then serves as both bounds.
    const TypeAdresseIP& fin = regle.IPFin.EstVide() ? regle.IPDebut : regle.IPFin;
    if (regle.IPDebut.Premier(-1) <= AIp.Premier(-1) && fin.Dernier(-1) >= AIp.Dernier(-1)) return;
  }
  // The list is changed on a copy and handed back whole, so the engine receives the complete new
  // list in one call.
  TypeListeIPBlackListage liste = FBlackListageClientServeur->GetListeIPBlackListage();
  liste.push_back({AGenre, AIp, {}});
  FBlackListageClientServeur->SetListeIPBlackListage(liste);
  Ecrire();
}

// Removes the first rule of this kind made of exactly this address, whether its end is empty or
// equal to the start. A wider range containing the address stays, and without a match nothing is
// saved.
void TBlackListageServeurTCP::SupprimerIP(const TypeAdresseIP& AIp, TypeParametreSecuriteClientServeur AGenre)
{
  TypeListeIPBlackListage liste = FBlackListageClientServeur->GetListeIPBlackListage();
  for (auto it = liste.begin(); it != liste.end(); ++it)
    if (it->Genre == AGenre && it->IPDebut == AIp && (it->IPFin.EstVide() || it->IPFin == AIp))
    {
      // The erase invalidates the iterator, hence the return at the end of this branch instead of
      // going on with the loop.
      liste.erase(it);
      FBlackListageClientServeur->SetListeIPBlackListage(liste);
      Ecrire();
      return;
    }
}

void TBlackListageServeurTCP::SetListeIPBlackListage(const TypeListeIPBlackListage& AListeIPBlackListage)
{
  FBlackListageClientServeur->SetListeIPBlackListage(AListeIPBlackListage);
  Ecrire();
}

void TBlackListageServeurTCP::EffacerBlackList() { FBlackListageClientServeur->EffacerBlacklist(); }

// ---------------------------------------------------------------------------
// Channels.

bool TBlackListageServeurTCP::TrouverInfoCanal(const std::string& ANomCanal, TypeInfoCanal& AInfo) const
{
  // The caller gets a copy of the record, not a pointer into the table; for an unknown channel
  // AInfo is left as it was.
  const auto it = FCanaux.find(ANomCanal);
  if (it == FCanaux.end()) return false;
  AInfo = it->second;
  return true;
}

// Gives a pointer into the table, valid until that channel is forgotten. APointsARecuperer counts
// only when the record is created; an existing one keeps its own flag.
bool TBlackListageServeurTCP::TrouverOuCreerInfoCanal(const std::string& ANomCanal, bool APointsARecuperer,
                                                      TypeInfoCanal*& AInfo)
{
  const auto it = FCanaux.find(ANomCanal);
  if (it != FCanaux.end())
  {
    AInfo = &it->second;
    return true;
  }
  std::string adresse;
  // The address is taken from the channel's name; when it can't be, no record is created.
  if (!AdresseDistanteDeNomCanal(ANomCanal, adresse)) return false;
  AInfo = &FCanaux.emplace(ANomCanal, TypeInfoCanal{ANomCanal, adresse, std::string(), APointsARecuperer}).first->second;
  // Parsed once and kept, so the verdict on each read does not convert the text again.
  AInfo->Adresse.FromString(AInfo->AdresseIp);
  return true;
}

void TBlackListageServeurTCP::ChangerVersionCanaux()
{
  // Across the process: a mark made under another follower never matches this one's.
  static std::atomic<std::uint64_t> versions{0};
  // The atomic increment gives a number not handed out before in the process, even when several
  // followers ask at the same time.
  FVersionCanaux = ++versions;
}

void TBlackListageServeurTCP::SurOuvertureCanal(const std::string& AAdresseIp, bool& AAcceptee)
{
  // An opening already refused before this call stays refused and is not counted.
  if (!AAcceptee) return;
  // Needed by the engine's call but dropped afterwards: an opening has no way to pass on a refusal
  // time.
  std::int64_t delai = 0;
  // Static so that these strings are not built again for each connection.
  static const std::string etape = "Connexion", raison = "Connexion Client", machine;
  if (FOuvertureEnCours)
  {
    // Called again from inside the count (an event handler): the kept value is in use.
    AAcceptee = FBlackListageClientServeur->AutoriserPuisCompter(etape, TypeAdresseIP(AAdresseIp), machine, raison, delai);
    return;
  }
  FOuvertureEnCours = true;
  // Lowers the flag on every way out, exceptions included; left raised, it would send all later
  // openings through the nested branch.
  struct TFin
  {
    bool& EnCours;
    ~TFin() { EnCours = false; }
  } fin{FOuvertureEnCours};
  // The address object is kept from one opening to the next and overwritten here, which is why a
  // nested call must build its own.
  FAdresseOuverture.FromString(AAdresseIp);
  AAcceptee = FBlackListageClientServeur->AutoriserPuisCompter(etape, FAdresseOuverture, machine, raison, delai);
}

void TBlackListageServeurTCP::SurLectureDonnees(const std::string& ANomCanal, bool& AAcceptee, std::int64_t& ADureeRefusMs)
{
  TypeInfoCanal* info = nullptr;
  // A read is refused when it was refused beforehand or when the name gives no address. Otherwise
  // the engine judges the address together with the machine, if one was identified.
  if (AAcceptee && TrouverOuCreerInfoCanal(ANomCanal, true, info))
    AAcceptee = FBlackListageClientServeur->AutoriserEvenement(info->Adresse, info->IdBlacklistage, ADureeRefusMs);
  else
    AAcceptee = false;
}

void TBlackListageServeurTCP::SurLectureDonnees(std::string_view ANomCanal, TJetonCanalBlacklistage& AJeton, bool& AAcceptee,
                                                std::int64_t& ADureeRefusMs)
{
  if (!AAcceptee) return;
  // A mark holds while no channel was forgotten since it was made (the record it names may
  // be gone); its name is not compared again, a connection's mark being its own.
  auto* info = static_cast<TypeInfoCanal*>(const_cast<void*>(AJeton.Canal));
  if (!info || AJeton.Version != FVersionCanaux)
  {
    // Cleared before the search, so that a failure leaves no old pointer in the mark.
    AJeton = {};
    if (!TrouverOuCreerInfoCanal(std::string(ANomCanal), true, info))
    {
      AAcceptee = false;
      return;
    }
    // Example: channels A and B are marked at version 7, then B disconnects and the version
    // becomes 8. A's next read finds 7, searches by name once and is marked again at 8.
    AJeton = {info, FVersionCanaux};
  }
  AAcceptee = FBlackListageClientServeur->AutoriserEvenement(info->Adresse, info->IdBlacklistage, ADureeRefusMs);
}

void TBlackListageServeurTCP::SurMauvaisFormatEchangeDonnees(const std::string& ANomCanal, const std::string& ARaison)
{
  TypeInfoCanal* info = nullptr;
  // A channel first met through a format error is created with the flag down, so a later machine
  // identification records no event for it.
  if (TrouverOuCreerInfoCanal(ANomCanal, false, info))
    FBlackListageClientServeur->EnregistrerResultatEvenement("EchangeDonnées", info->AdresseIp, info->IdBlacklistage, true,
                                                            ARaison);
}

void TBlackListageServeurTCP::SurDeconnexionServeur(const std::string& ANomCanal)
{
  // The version changes only if a record was really erased. It then outdates the marks of all this
  // follower's channels, as a mark does not say whether its own record is the one that went.
  if (FCanaux.erase(ANomCanal) != 0) ChangerVersionCanaux();
}

void TBlackListageServeurTCP::CompterEtapeLogin(const std::string& ANomCanal, bool AConnexionDirecte,
                                                const std::string& AEtape, bool AEchec, const std::string& ARaison)
{
  // Only direct connections count: an indirect one returns before the channel is looked up.
  if (!AConnexionDirecte) return;
  const auto it = FCanaux.find(ANomCanal);
  // Unlike a read, a login stage creates no record; an unknown channel is ignored.
  if (it == FCanaux.end()) return;
  // Successes are reported as well as failures, told apart by AEchec.
  FBlackListageClientServeur->EnregistrerResultatEvenement(AEtape, it->second.AdresseIp, it->second.IdBlacklistage, AEchec,
                                                          ARaison);
}

void TBlackListageServeurTCP::SurReponseIdentification(const std::string& ANomCanal, const TGUID&, bool AConnexionDirecte,
                                                       const std::string&, TypeResultatReponseLogin AResultat)
{
  // Any result other than RRL_LoginOk counts as a failure of the stage.
  CompterEtapeLogin(ANomCanal, AConnexionDirecte, "Identification", AResultat != RRL_LoginOk, "Identification");
}

void TBlackListageServeurTCP::SurReponseAuthentification(const std::string& ANomCanal, const TGUID&, bool AConnexionDirecte,
                                                         TypeResultatReponseLogin AResultat)
{
  CompterEtapeLogin(ANomCanal, AConnexionDirecte, "Authentification", AResultat != RRL_LoginOk, "Authentification");
}

void TBlackListageServeurTCP::SurVerificationCodePIN(const std::string& ANomCanal, const TGUID&, bool AConnexionDirecte,
                                                     bool ASucces)
{
  // The event carries a success and the count expects a failure, hence the negation.
  CompterEtapeLogin(ANomCanal, AConnexionDirecte, "VerificationCodePIN", !ASucces, "Vérification code PIN");
}

void TBlackListageServeurTCP::SurVerificationCodeReinitPIN(const std::string& ANomCanal, const TGUID&, bool AConnexionDirecte,
                                                           bool ASucces)
{
  CompterEtapeLogin(ANomCanal, AConnexionDirecte, "VerificationCodeReinitPIN", !ASucces,
                    "Vérification code réinitialisation PIN");
}

bool TBlackListageServeurTCP::IdentifierMachineCanal(IDOMDocument* ADocument, const std::string& ANomCanal)
{
  std::string identifiant;
  TypeInfoCanal* info = nullptr;
  // The document is read before the channel is looked up, so an unreadable one leaves no new
  // record in the table.
  if (!ADocument || !TUtilitaireInfoProtection::TryGetNomPosteEtUtilisateurWindows(ADocument, identifiant) ||
      !TrouverOuCreerInfoCanal(ANomCanal, false, info))
    return false;
  // Read before it is cleared below, so that the event is recorded once per channel. A channel
  // created by a read has the flag up: the first identification records it, a second only replaces
  // the machine's name.
  const bool recuperer = info->PointsARecuperer;
  info->IdBlacklistage = identifiant;
  info->PointsARecuperer = false;
  if (recuperer)
    FBlackListageClientServeur->EnregistrerResultatEvenement("IdentificationMachine", info->AdresseIp, identifiant, false,
                                                            "Identification machine");
  // True means that the machine is attached to the channel, even when no event was recorded.
  return true;
}

void TBlackListageServeurTCP::VerifierContraintesApplicatives(IDOMDocument* ADocument, const std::string& ANomCanal)
{
  // Refused until every condition is met; a null document goes straight to the exception.
  bool autorise = false;
  if (ADocument)
  {
    TypeOptionsLancementExecutable options;
    const TRef<IInformationApplication> appelant = TUtilitaireInfoProtection::LireInfoApp(ADocument, options);
    const auto it = ANomCanal.empty() ? FCanaux.end() : FCanaux.find(ANomCanal);
    // The order matters: the caller and our own application are tested before their versions are
    // compared, and the channel is known to exist before its address is used for the check by kind
    // of client.
    autorise = appelant && FInformationApplication &&
               TypeVersion(appelant->Version(), 2) == TypeVersion(FInformationApplication->Version(), 2) &&
               it != FCanaux.end() &&
               FBlackListageClientServeur->ConnexionClientDuGenreAutorisee(appelant->GenreApplication(), it->second.AdresseIp);
  }
  // The exception is the only sign of a refusal; a normal return means the client is accepted.
  if (!autorise) throw EExceptionDeconnexionClient(MDA_AdresseIpInterditeACeTypeDeClient);
}
