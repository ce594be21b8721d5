// What the tests of the administered servers share: the console's information, a lock that
// locks and unlocks the entities it is handed (as the console's does), a concrete
// administered server with nothing of its own beyond what the abstract classes leave open,
// and the manager of administered servers as the main window sees it.
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/I_GestionServeursAdministres.h"
#include "console/servers/I_VerrouillageAdminAS.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "platform/core/BoucleEvenements.h"

namespace serveurs_essai
{
// The product kind is fixed to GAI_AdminZororo, so this describes a console, whereas
// InformationServeur lets the caller choose the kind. Each call builds a new object: two calls
// never share one, even with equal arguments.
inline TRef<IInformationApplication> InformationConsole(TypeVersion AVersion = {5, 1, 2, 0}, TypePaysDistribution APays = FRANCE)
{
  return TRef<IInformationApplication>(
      NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_AdminZororo, AVersion, win64, APays, 0));
}

// The server's information as its identity document would carry it.
inline TRef<IInformationApplication> InformationServeur(TypeVersion AVersion, TypePaysDistribution APays = FRANCE,
                                                        TypeGenreApplicationKovalin AGenre = GAI_Zororo)
{
  // AVersion has no default here, so a test has to state which version the server has. Compared
  // with the console's default {5, 1, 2, 0}, that makes the server older, equal or newer.
  return TRef<IInformationApplication>(NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, AGenre, AVersion, win64, APays, 0));
}

// The lock state is a single flag, and several methods write it directly. None of them raises
// FNotifications, so a test that needs the change event has to trigger it itself through
// GetNotificationsChangement.
class TVerrouillageEssai : public TObjetInterfacable,
                           public virtual IVerrouillageAdministrationAuthentification,
                           public virtual IVerrouillageAdminAS
{
  KV_INTERFACES(IVerrouillageAdministrationAuthentification, IVerrouillageAdminAS)
public:
  using Heritee = TObjetInterfacable;
  TVerrouillageEssai() : TObjetInterfacable(true) {}
  bool EstVerrouille() override { return FVerrou; }
  // Counts calls, not changes: setting false twice on a new lock leaves the flag at false and the
  // counter at 2. VerrouillerTout and AppliquerEtat write the same flag without touching the
  // counter, so a test can tell which way a change came.
  void SetVerrouille(bool AVerrou) override
  {
    FVerrou = AVerrou;
    ++AppelsSetVerrouille;
  }
  void VerrouillerTout() override { FVerrou = true; }
  void AppliquerEtat(bool AVerrou) override { FVerrou = AVerrou; }
  std::int32_t GetDelaiVerrouillage() override { return 180; }
  void SetDelaiVerrouillage(std::int32_t) override {}
  void ActiverControleActivite(bool) override {}
  TDateTime GetEcheanceVerrouillage() override { return 0; }
  void InitialiserBouton(TKVFlatBoutonImage*) override {}
  void ActualiserBouton(TKVFlatBoutonImage*) override {}
  TNotificationsChangementVerrouillageIU& GetNotificationsChangement() override { return FNotifications; }
  // The request is recorded before it is passed on, so Appels already holds it while the entity
  // reacts. AGestion must not be null. The lock's own flag stays as it was, since only the entity
  // is locked or unlocked.
  void VerrouillerGestion(TEntiteAdministrable* AGestion, bool AVerrou) override
  {
    Appels.push_back(AVerrou);
    AGestion->Verrouiller(AVerrou);
  }
  // One entry for each VerrouillerGestion, in call order: locking then unlocking an entity leaves
  // {true, false}.
  std::vector<bool> Appels;
  int AppelsSetVerrouille = 0;

private:
  bool FVerrou = false;
  TNotificationsChangementVerrouillageIU FNotifications;
};

class TServeurEssai : public TGestionServeurAdministreSignale
{
public:
  using TGestionServeurAdministreSignale::TGestionServeurAdministreSignale;
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  // The unlock is granted at once: ASuite receives true before this method returns, with no
  // password or event loop involved. ASuite may be left out, and the test before the call matters
  // because invoking an empty std::function throws.
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    if (Verrouille()) Verrouiller(false);
    if (ASuite) ASuite(true);
  }
  // The state comes back as decimal digits, so 3 gives "3". The std::uint8_t is promoted to an
  // integer and isn't taken for a character.
  std::string GetLibelleActionServiceWindows(std::uint8_t AEtat) override { return std::to_string(AEtat); }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
};

// An administered server whose state the test sets.
class TServeurEtatEssai : public TGestionServeurAdministre
{
public:
  // Only what varies between tests is a parameter; names, icons and kind are fixed. AEstLocal is
  // applied in the body through SetEstLocal, and GenreEntite later reads it back to answer
  // GEA_ServeurLocal or GEA_ServeurDistant.
  TServeurEtatEssai(IVerrouillageAdministrationAuthentification* AVerrouillage, IGestionTraitementDiffere* ATraitements,
                    IInformationApplication* AConsole, bool AEstLocal)
      : TGestionServeurAdministre(AVerrouillage, ATraitements, AConsole, false, "IconeZororo", "IconeZororo64", GAI_Zororo, nullptr)
  {
    SetEstLocal(AEstLocal);
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  std::uint8_t GenreEntite() override { return EstLocal() ? GEA_ServeurLocal : GEA_ServeurDistant; }
  // Answers true without changing the entity's lock, unlike TServeurEssai, which lifts it first.
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    if (ASuite) ASuite(true);
  }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  // Assigning Etat has no effect by itself: the new value reaches the base class only at the next
  // GetEtat, which hands it to MemoriserEtat.
  std::uint8_t GetEtat() override { return MemoriserEtat(Etat); }
  bool ServiceDisponible(const TGUID&) override { return false; }
  // Declaring this overload hides the base class's other TryGetService overloads, which is why the
  // using-declaration follows.
  bool TryGetService(const TGUID&, TRef<IInterface>&) override { return false; }
  using TGestionServeurAdministre::TryGetService;
  TRef<IInterlocuteur> GetInterlocuteurServeur(std::int32_t) override { return nullptr; }
  void DesactiverReconnexion() override { ReconnexionDesactivee = true; }

  std::uint8_t Etat = ESA_Eteint;
  bool ReconnexionDesactivee = false;
};

// Counts the entity's events.
class TAbonneGestionEssai : public TObjetInterfacable, public virtual IAbonneGestionServeurAdministre
{
  KV_INTERFACES(IAbonneGestionServeurAdministre)
public:
  using Heritee = TObjetInterfacable;
  TAbonneGestionEssai() : TObjetInterfacable(true) {}
  void SurSignalement(TGestionServeurAdministre*) override {}
  void SurChangementEtat(TGestionServeurAdministre*) override { ++Etats; }
  void SurModificationLibelles(TGestionServeurAdministre*) override { ++Libelles; }
  int Etats = 0, Libelles = 0;
};

class TAbonneLoginEssai : public TObjetInterfacable, public virtual IAbonneEvenementLoginServeurAdministre
{
  KV_INTERFACES(IAbonneEvenementLoginServeurAdministre)
public:
  using Heritee = TObjetInterfacable;
  TAbonneLoginEssai() : TObjetInterfacable(true) {}
  void SurMemorisationLogin(const TypeLoginChiffre&) override {}
  void SurServeurBaseUtilisateursPret() override {}
  void SurReussiteLogin(const TypeLoginChiffre&, const TGUID&, std::uint32_t) override {}
  // Keeps the argument of each logout in order, so a test can check both how many there were and
  // which came from a lock.
  void SurDeLogin(bool ASurVerrouillage) override { DeLogins.push_back(ASurVerrouillage); }
  std::vector<bool> DeLogins;
};

// The manager as the window sees it: a list, its subscribers, the add command.
class TGestionServeursEssai : public TObjetInterfacable, public virtual IGestionServeursAdministres
{
  KV_INTERFACES(IGestionServeursAdministres)
public:
  using Heritee = TObjetInterfacable;
  TGestionServeursEssai()
      : TObjetInterfacable(true), FAbonnes(CreerInvocateurMultiple(TypeInfo<IAbonneGestionServeursAdministres>(), geiAbandonner))
  {
  }
  IAbonneGestionServeursAdministres& Abonnes() { return FAbonnes->Declencheur<IAbonneGestionServeursAdministres>(); }
  // The server joins the list before the event goes out, so a subscriber that calls GetServeurs or
  // GetServeur in response already finds it. Duplicates aren't filtered: adding the same server
  // twice lists it twice.
  void Ajouter(TGestionServeurAdministreSignale* AServeur)
  {
    Serveurs.emplace_back(AServeur);
    Abonnes().SurAjoutServeur(AServeur);
  }
  // The reverse order of Ajouter: subscribers are told while the list still holds its reference,
  // so the pointer they receive isn't left dangling by the removal. A server that isn't listed
  // still raises the event, and nothing is erased.
  void Retirer(TGestionServeurAdministreSignale* AServeur)
  {
    Abonnes().SurSuppressionServeur(AServeur);
    std::erase_if(Serveurs, [&](const TRef<TGestionServeurAdministreSignale>& S) { return S.get() == AServeur; });
  }
  TRef<IInvocateurMultiple> GetAbonnes() override { return FAbonnes; }
  // The vector is a copy, so a caller can loop over it while servers are added or removed. Its raw
  // pointers don't keep the servers alive.
  std::vector<TGestionServeurAdministreSignale*> GetServeurs() override
  {
    std::vector<TGestionServeurAdministreSignale*> r;
    for (auto& s : Serveurs) r.push_back(s.get());
    return r;
  }
  bool ServeurExiste(const std::string& AIdentifiant) override { return GetServeur(AIdentifiant) != nullptr; }
  // Returns the first match in order of addition, or nullptr when there is none, which is what
  // ServeurExiste relies on.
  TGestionServeurAdministreSignale* GetServeur(const std::string& AIdentifiant) override
  {
    for (auto& s : Serveurs)
      if (s->Identifiant() == AIdentifiant) return s.get();
    return nullptr;
  }
  void Demarrer(TEntiteAdministrable*) override {}
  void Arreter() override {}
  void SupprimerServeur(TGestionServeurAdministreSignale* AServeur, bool) override { Retirer(AServeur); }
  // Only counts the request: no server is created, the list stays the same and no event is raised.
  void DemarrerServeurLocal(const std::string&) override { ++Ajouts; }
  bool AjoutServeurPossible() override { return AjoutPossible; }
  std::string GetTitreMenuAjoutServeur() override { return "Ajouter un relais ..."; }
  std::string GetCheminExecutableCompatible() override { return {}; }
  std::uint8_t GetEtatServeur(const std::string&) override { return 0; }
  TEntiteAdministrable* GetEntiteInstanciateurServeurs() override { return nullptr; }
  bool InstallationEnEchec() override { return EchecInstallation; }

  std::vector<TRef<TGestionServeurAdministreSignale>> Serveurs;
  bool AjoutPossible = true;
  bool EchecInstallation = false;
  // Number of DemarrerServeurLocal calls; Ajouter doesn't change it.
  int Ajouts = 0;

private:
  TRef<TObjInvocateurMultipleInterface> FAbonnes;
};

// Counts its refreshes.
class TActualisableEssai : public TObjetInterfacable, public virtual IActualisable
{
  KV_INTERFACES(IActualisable)
public:
  using Heritee = TObjetInterfacable;
  TActualisableEssai() : TObjetInterfacable(true) {}
  void Actualiser() override { ++Nombre; }
  int Nombre = 0;
};
// An entity's unlock as a click asks for it, its answer awaited while the application's
// loop turns: false when refused or when none came within ADelaiMs.
inline bool DeverrouillerEtAttendre(TEntiteAdministrable& AEntite, std::int64_t ADelaiMs = 20000)
{
  // Shared with the callback because an answer may come after the deadline, when this function has
  // already returned; it then writes to memory the callback still owns. The optional separates "no
  // answer yet" from a refusal.
  auto reponse = std::make_shared<std::optional<bool>>();
  AEntite.Deverrouiller([reponse](bool ADeverrouille) { *reponse = ADeverrouille; });
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
  // An answer given during Deverrouiller itself skips the loop. Otherwise events are processed in
  // short steps, through the application's main loop if there is one and through Qt if not. The
  // deadline is checked only between steps, so a slow handler can overrun it.
  while (!reponse->has_value() && std::chrono::steady_clock::now() < fin)
    if (IBoucleEvenements* boucle = BouclePrincipale())
      boucle->ExecuterUnPas(10);
    else
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return reponse->value_or(false);
}
}  // namespace serveurs_essai
