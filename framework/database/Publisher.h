// Hierarchical publish/subscribe: events are named by a path of strings. A tree of
// nodes, one per prefix that carries subscribers, deactivations or children. An
// event reaches the subscribers of the deepest node matching its path and then
// those of every ancestor up to the root; a deactivated node on the path silences
// it. Deactivations nest. One thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TPublisher;

using TypeEvenement = std::vector<std::string>;
// (publisher, remainder of the path below the subscriber's node, argument)
using TypeCallbackNotification = std::function<void(TPublisher& ASender, const TypeEvenement& AEvenement, void* AArg)>;

class TNoeudEvenement
{
public:
  TNoeudEvenement(std::int32_t ANiveau, std::string AContenu, TNoeudEvenement* AParent);
  ~TNoeudEvenement();
  TNoeudEvenement(const TNoeudEvenement&) = delete;
  TNoeudEvenement& operator=(const TNoeudEvenement&) = delete;

  static std::int32_t Hash(const std::string& AContenu);
  // Subscribers in order, then the one-shot ones (emptied); lists changed during the
  // calls do not change the lists being called.
  void AppliquerCallbacks(TPublisher& ASender, const TypeEvenement& AEvenement, void* AArg);
  // Prunes this node, then its parents, while they carry nothing.
  void Cleanup();

  std::int32_t Niveau() const { return FNiveau; }
  bool Desactive() const { return FNbDesactivations > 0; }

private:
  friend class TPublisher;
  struct TAbonne
  {
    std::uint64_t Id;
    TypeCallbackNotification Fonction;
  };
  bool Vide() const;

  std::int32_t FNiveau;
  std::string FContenu;
  std::int32_t FHashContenu;
  TNoeudEvenement* FParent;
  std::vector<std::unique_ptr<TNoeudEvenement>> FSuffixes;
  std::vector<TAbonne> FCallbacks;
  std::vector<TAbonne> FCallbacksUneFois;
  std::int32_t FNbDesactivations = 0;
};

class TPublisher
{
public:
  TPublisher();
  virtual ~TPublisher();
  TPublisher(const TPublisher&) = delete;
  TPublisher& operator=(const TPublisher&) = delete;

  void Notifier(const TypeEvenement& AEvenement, void* AArg = nullptr);
  // AActiver false deactivates the node of the path (created when missing); true
  // undoes one deactivation.
  void ActivationEvenement(const TypeEvenement& AEvenement, bool AActiver);

  // Subscriptions: an identifier to unsubscribe with.
  std::uint64_t Abonner(const TypeEvenement& APrefixe, TypeCallbackNotification ACallback, bool AUneFois = false);
  // False when the subscription is gone (already called once, or unknown).
  bool Desabonner(const TypeEvenement& APrefixe, std::uint64_t AId);
  // Nodes below the root (tests check the pruning).
  std::size_t NombreNoeuds() const;

private:
  TNoeudEvenement* Trouver(const TypeEvenement& AEvenement, bool ACreer, bool ANotification);

  std::unique_ptr<TNoeudEvenement> FRacine;
  std::uint64_t FDernierId = 0;
};

// The publisher of base events, with the display-inhibition and API-blocking counters
// that the derived publishers raise and lower.
class TPublisherStd : public TPublisher
{
public:
  bool GetInhibitionAffichage() const { return FCompteurInhibationAffichage > 0; }
  bool GetBlocageApi() const { return FCompteurBlocageApi > 0; }
  void InhiberEvenementsBase() { ActivationEvenement(EvenementsBase(), false); }
  void DesinhiberEvenementsBase() { ActivationEvenement(EvenementsBase(), true); }
  // The process-wide one-component path that names base events.
  static const TypeEvenement& EvenementsBase();
  static void DefinirEvenementsBase(std::string AComposant);

protected:
  std::int32_t FCompteurInhibationAffichage = 0;
  std::int32_t FCompteurBlocageApi = 0;
};
