#include "framework/transport/BouclesConnexionsTcp.h"

#include <asio.hpp>

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "framework/core/ExceptionCourante.h"
#include "framework/core/Format.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "platform/core/BoucleAsio.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Memoire.h"

namespace
{
// A lot's bytes go in blocks of this size (a larger frame takes a block of its own); a
// block grown past four of them is not kept for the next lot.
constexpr std::size_t TAILLE_BLOC_LOT = 65536;
// What a lot keeps for the next one: its elements' room up to this many, and beyond it
// only while a lot uses a quarter of what it holds, so that a burst (thousands of
// greetings at once) does not stay held by an idle loop.
constexpr std::size_t ELEMENTS_GARDES_LOT = 256;
// How often the server's loop looks where connections should be handled; what makes a
// connection worth taking back (orders in that time) and crossings not worth their cost (fewer
// orders a batch than this: a hand-over each way per message). A busy server's loop takes it
// back all the same: such a crossing costs that loop more than the connection's reads and writes.
constexpr std::int64_t PERIODE_PLACEMENT_MS = 50;
constexpr std::uint32_t ORDRES_CONNEXION_ACTIVE = 4;
constexpr std::uint32_t ORDRES_PAR_LOT_CROISEMENT = 4;
// Connections asked back at once: the busy ones come back within one look, not one a look,
// and what waits for them is found among a few.
constexpr std::size_t RETOURS_SIMULTANES = 8;

enum class TGenre : std::uint8_t
{
  // From a carrying loop to the server's.
  Lecture,
  Ordre,
  Retenus,
  Exception,
  Fermee,
  Gonflage,
  Rendue,  // handed back to the server's loop, which carries it from now on
  Gardee,  // kept by its loop, asked too early (a frame or a send under way)
  // From the server's loop to a carrying one.
  Confier,
  Envoyer,
  Vider,
  Fermer,
  Lire,
  Suspendre,
  Ignorer,
  Authentifier,
  Accorder,
  Limites,
  Tic,
  Rendre,  // hand it back to the server's loop if nothing of it is under way
};
}  // namespace

struct TBouclesConnexionsTcp::TElement
{
  TGenre Genre;
  std::uint32_t Ordre = 0;
  std::int32_t Ident = 0;
  TConnexionTcp* Connexion = nullptr;
  // Its bytes in the lot: block, start, size.
  std::uint32_t Bloc = 0;
  std::uint32_t Debut = 0;
  std::uint32_t Taille = 0;
  std::int64_t Valeur = 0;
};

// One batch from one loop to another: its elements in order, their bytes in blocks kept
// from one batch to the next.
struct TBouclesConnexionsTcp::TLot
{
  std::vector<TElement> Elements;
  std::vector<TBytes> Blocs;
  std::size_t BlocsUtilises = 0;
  std::vector<std::exception_ptr> Exceptions;
  // The connections this lot holds: handed over to the carrying loop (which takes its
  // reference here), or said closed to the server's loop (whose last word may still
  // name them in the lots it sends back).
  std::vector<std::shared_ptr<TConnexionTcp>> Tenues;
  TLimitesBouclesTcp Limites;

  TElement& Ajouter(TGenre AGenre, TConnexionTcp* AConnexion)
  {
    TElement& e = Elements.emplace_back();
    e.Genre = AGenre;
    e.Connexion = AConnexion;
    return e;
  }

  void Copier(TElement& AElement, std::span<const std::span<const std::uint8_t>> AMorceaux)
  {
    std::size_t taille = 0;
    for (const auto& m : AMorceaux) taille += m.size();
    if (BlocsUtilises == 0 || Blocs[BlocsUtilises - 1].capacity() - Blocs[BlocsUtilises - 1].size() < taille)
    {
      if (BlocsUtilises == Blocs.size()) Blocs.emplace_back();
      Blocs[BlocsUtilises].reserve(std::max(taille, TAILLE_BLOC_LOT));
      ++BlocsUtilises;
    }
    TBytes& bloc = Blocs[BlocsUtilises - 1];
    AElement.Bloc = static_cast<std::uint32_t>(BlocsUtilises - 1);
    AElement.Debut = static_cast<std::uint32_t>(bloc.size());
    AElement.Taille = static_cast<std::uint32_t>(taille);
    for (const auto& m : AMorceaux) bloc.insert(bloc.end(), m.begin(), m.end());
  }

  std::span<const std::uint8_t> Octets(const TElement& AElement) const
  {
    if (AElement.Taille == 0) return {};
    return {Blocs[AElement.Bloc].data() + AElement.Debut, AElement.Taille};
  }

  // Emptied for the next lot; true when it gave back enough for the heap to be trimmed.
  bool Vider()
  {
    std::size_t rendus = Reduire(Elements) + Reduire(Tenues);
    for (std::size_t i = 0; i < BlocsUtilises; ++i) Blocs[i].clear();
    if (Blocs.size() > 1 && BlocsUtilises * 4 < Blocs.size())
    {
      for (std::size_t i = std::max<std::size_t>(BlocsUtilises, 1); i < Blocs.size(); ++i) rendus += Blocs[i].capacity();
      Blocs.resize(std::max<std::size_t>(BlocsUtilises, 1));
    }
    std::erase_if(Blocs, [&](const TBytes& ABloc) {
      if (ABloc.capacity() <= 4 * TAILLE_BLOC_LOT) return false;
      rendus += ABloc.capacity();
      return true;
    });
    BlocsUtilises = 0;
    Exceptions.clear();
    return rendus >= static_cast<std::size_t>(SEUIL_MEMOIRE_A_RENDRE);
  }

  // The bytes given back.
  template <typename T>
  static std::size_t Reduire(std::vector<T>& AVecteur)
  {
    const std::size_t utilises = AVecteur.size();
    AVecteur.clear();
    if (AVecteur.capacity() <= ELEMENTS_GARDES_LOT || utilises * 4 >= AVecteur.capacity()) return 0;
    std::vector<T> moindre;
    moindre.reserve(std::max(ELEMENTS_GARDES_LOT, 2 * utilises));
    const std::size_t rendus = (AVecteur.capacity() - moindre.capacity()) * sizeof(T);
    AVecteur.swap(moindre);
    return rendus;
  }
};

namespace
{
using TLot = TBouclesConnexionsTcp::TLot;

// What one loop makes for another during its batch; once applied, the lot comes back
// emptied through one atomic slot, so steady traffic allocates no lot.
class TBoite
{
public:
  ~TBoite() { delete FRetour.exchange(nullptr); }
  TLot& Lot()
  {
    if (!FCourant)
    {
      FCourant.reset(FRetour.exchange(nullptr));
      if (!FCourant) FCourant = std::make_unique<TLot>();
    }
    return *FCourant;
  }
  bool Vide() const { return !FCourant || FCourant->Elements.empty(); }
  std::unique_ptr<TLot> Prendre() { return std::move(FCourant); }
  // On the consumer's thread; true when the heap is worth trimming (TLot::Vider).
  bool Rendre(std::unique_ptr<TLot> ALot)
  {
    const bool aRendre = ALot->Vider();
    delete FRetour.exchange(ALot.release());
    return aRendre;
  }

private:
  std::unique_ptr<TLot> FCourant;
  std::atomic<TLot*> FRetour{nullptr};
};

// The end of a reactor's batch, for a loop's own lots.
class TAbonneFin final : public IAbonneReacteurTcp
{
public:
  explicit TAbonneFin(std::function<void()> AFin) : FFin(std::move(AFin)) {}
  void Pret(std::uint32_t) noexcept override {}
  void FinDeLot() noexcept override
  {
    try
    {
      FFin();
    }
    catch (...)
    {
      SignalerExceptionCouranteJournalSysteme("TBouclesConnexionsTcp.FinDeLot");
    }
  }

private:
  std::function<void()> FFin;
};
}  // namespace

class TBouclesConnexionsTcp::TFinDeLot final : public IAbonneReacteurTcp
{
public:
  explicit TFinDeLot(TBouclesConnexionsTcp& AGroupe) : FGroupe(AGroupe) {}
  void Pret(std::uint32_t) noexcept override {}
  void FinDeLot() noexcept override
  {
    try
    {
      FGroupe.Vider();
    }
    catch (...)
    {
      SignalerExceptionCouranteJournalSysteme("TBouclesConnexionsTcp.FinDeLot");
    }
  }
  bool Demande = false;

private:
  TBouclesConnexionsTcp& FGroupe;
};

struct TBouclesConnexionsTcp::TEntrant
{
  std::unique_ptr<TLot> Lot;
  TBoucleConnexionsTcp* Source = nullptr;
  std::size_t Suivant = 0;
};

// ---------------------------------------------------------------------------
// One carrying loop: its thread, its Asio loop and reactor, the connections it carries.

class TBoucleConnexionsTcp final : private IObservateurConnexionTcp
{
public:
  TBoucleConnexionsTcp(TBouclesConnexionsTcp& AGroupe, IBoucleEvenements& APrincipale, std::size_t ANumero,
                       const TLimitesBouclesTcp& ALimites, std::int64_t ATic)
      : FGroupe(AGroupe),
        FPrincipale(APrincipale),
        FReacteurPropre(std::make_unique<TReacteurTcp>(FContexte, TReacteurTcp::TFilPropre{})),
        FLimites(ALimites),
        FTic(ATic)
  {
    FReacteur = FReacteurPropre.get();
    FReveil = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FReveil < 0) throw Exception("Boucles de connexions : eventfd impossible");
    FBoite = std::make_shared<TBoiteAuxLettres>(*this);
    FReacteur->InscrireFront(FReveil, FBoite);
    FFin = std::make_shared<TAbonneFin>([this] { EnvoyerAPrincipale(); });
    FFinRendre = std::make_shared<TAbonneFin>([this] { Rendre(); });
    FFil = std::thread([this, ANumero] {
      const std::string nom = "connexions-" + std::to_string(ANumero);
      ::pthread_setname_np(::pthread_self(), nom.c_str());
      while (!FArret.load(std::memory_order_acquire)) FReacteur->Tourner(-1);
      // The server's loop has sent its last lot: applied with the sends it plans, then what is
      // still carried closes here.
      Arrivees();
      FReacteur->Tourner(0);
      for (const auto& c : std::vector(FConnexions)) c->FermerIci(false);
      FConnexions.clear();
    });
  }

  ~TBoucleConnexionsTcp()
  {
    FArret.store(true, std::memory_order_release);
    Reveiller();
    if (FFil.joinable()) FFil.join();
    FBoite.reset();
    FReacteurPropre.reset();
    ::close(FReveil);
  }

  TReacteurTcp& Reacteur() { return *FReacteur; }
  IObservateurConnexionTcp& Observateur() { return *this; }
  // The loop that carries AConnexion (Deportee()): its observer.
  static TBoucleConnexionsTcp& De(const TConnexionTcp& AConnexion)
  {
    return static_cast<TBoucleConnexionsTcp&>(*AConnexion.FObservateur);
  }
  TBouclesConnexionsTcp& Groupe() const { return FGroupe; }

  // The server's loop's side.
  std::size_t Connexions = 0;
  TBoite VersBoucle;
  // The lot made for this loop leaves; the loop is woken unless a wake-up is already on its
  // way (one write since it last took its lots).
  void Poster()
  {
    if (VersBoucle.Vide()) return;
    bool reveiller;
    {
      std::lock_guard verrou(FVerrouArrivee);
      FArrivee.push_back(VersBoucle.Prendre());
      reveiller = !FReveilEnCours;
      FReveilEnCours = true;
    }
    if (reveiller) Reveiller();
  }

  // This loop's side: the lots of the server's loop, applied in order.
  void Appliquer(std::unique_ptr<TLot> ALot);
  // Given back by the server's loop once applied.
  TBoite VersPrincipale;

private:
  void ConnexionEtablie(TConnexionTcp&) override {}
  bool ConnexionDonnees(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int64_t ALus) override;
  void ConnexionFermee(TConnexionTcp& AConnexion) override;
  void ConnexionErreur(TConnexionTcp& AConnexion, TErrorEvent AEvenement, std::int32_t& ACode) override;

  void AppliquerUn(const TBouclesConnexionsTcp::TElement& AElement, TLot& ALot);
  void Suivre(TConnexionTcp& AConnexion, std::int64_t AAvant, std::int64_t ARecus, std::int64_t AApres);
  // What waited for the inflating budget is decoded, then the reads go on.
  void ReprendreGonflage(TConnexionTcp& AConnexion);
  void Oublier(TConnexionTcp& AConnexion);
  void Tic();
  // At the end of the batch (after the connections' own sends): those asked back go to the
  // server's loop when nothing of theirs is under way here, the others stay.
  void Rendre();
  TLot& LotPrincipale()
  {
    if (!FEnvoiDemande)
    {
      FEnvoiDemande = true;
      FReacteur->DemanderFinDeLot(FFin);
    }
    return VersPrincipale.Lot();
  }
  void EnvoyerAPrincipale()
  {
    FEnvoiDemande = false;
    if (VersPrincipale.Vide()) return;
    std::weak_ptr<int> vivant = FVivantGroupe;
    asio::post(*ContexteAsio(FPrincipale), [this, vivant, lot = VersPrincipale.Prendre()]() mutable {
      if (vivant.lock()) FGroupe.Recevoir(std::move(lot), *this);
    });
  }

  // This loop's wake-up: the eventfd's readiness in its reactor, edge-triggered, so that it is
  // written and never read.
  class TBoiteAuxLettres final : public IAbonneReacteurTcp
  {
  public:
    explicit TBoiteAuxLettres(TBoucleConnexionsTcp& ABoucle) : FBoucle(ABoucle) {}
    void Pret(std::uint32_t) noexcept override
    {
      try
      {
        FBoucle.Arrivees();
      }
      catch (...)
      {
        SignalerExceptionCouranteJournalSysteme("TBoucleConnexionsTcp.Arrivees");
      }
    }
    void FinDeLot() noexcept override {}

  private:
    TBoucleConnexionsTcp& FBoucle;
  };
  void Reveiller()
  {
    const std::uint64_t un = 1;
    [[maybe_unused]] const ssize_t n = ::write(FReveil, &un, sizeof un);
  }
  // This loop's side: the lots come in the order they left.
  void Arrivees()
  {
    std::vector<std::unique_ptr<TLot>> lots;
    {
      std::lock_guard verrou(FVerrouArrivee);
      lots.swap(FArrivee);
      FReveilEnCours = false;
    }
    for (auto& lot : lots) Appliquer(std::move(lot));
  }

  TBouclesConnexionsTcp& FGroupe;
  IBoucleEvenements& FPrincipale;
  // Never run: the reactor, waited on by this loop's thread, needs one for its type.
  asio::io_context FContexte;
  std::unique_ptr<TReacteurTcp> FReacteurPropre;
  TReacteurTcp* FReacteur = nullptr;
  int FReveil = -1;
  std::shared_ptr<TBoiteAuxLettres> FBoite;
  std::atomic<bool> FArret{false};
  std::mutex FVerrouArrivee;
  std::vector<std::unique_ptr<TLot>> FArrivee;  // GUARDED_BY(FVerrouArrivee)
  bool FReveilEnCours = false;                  // GUARDED_BY(FVerrouArrivee)
  std::shared_ptr<TAbonneFin> FFin;
  std::shared_ptr<TAbonneFin> FFinRendre;
  std::thread FFil;
  // This loop's.
  std::vector<std::shared_ptr<TConnexionTcp>> FConnexions;
  std::vector<std::shared_ptr<TConnexionTcp>> FARendre;
  // Forgotten during the lot being applied: held to its end, which may name them again.
  std::vector<std::shared_ptr<TConnexionTcp>> FOubliees;
  TLimitesBouclesTcp FLimites;
  std::int64_t FTic = 0;
  bool FEnvoiDemande = false;
  bool FMemoireARendre = false;

public:
  // The group's liveness, read by this loop's posts to the server's loop.
  std::weak_ptr<int> FVivantGroupe;
};

void TBoucleConnexionsTcp::Appliquer(std::unique_ptr<TLot> ALot)
{
  for (const TBouclesConnexionsTcp::TElement& e : ALot->Elements)
  {
    try
    {
      AppliquerUn(e, *ALot);
    }
    catch (...)
    {
      // That connection only: closed, and the server's loop told.
      SignalerExceptionCouranteJournalSysteme("TBoucleConnexionsTcp", e.Connexion ? e.Connexion->AdresseDistante() : "");
      if (e.Connexion) e.Connexion->FermerIci(true);
    }
  }
  FOubliees.clear();
  if (VersBoucle.Rendre(std::move(ALot))) FMemoireARendre = true;
}

void TBoucleConnexionsTcp::AppliquerUn(const TBouclesConnexionsTcp::TElement& AElement, TLot& ALot)
{
  TConnexionTcp* c = AElement.Connexion;
  switch (AElement.Genre)
  {
    case TGenre::Confier:
    {
      std::shared_ptr<TConnexionTcp> confiee = ALot.Tenues[static_cast<std::size_t>(AElement.Valeur)];
      TDeportTcp& d = *confiee->FDeport;
      d.PlaceBoucle = static_cast<std::uint32_t>(FConnexions.size());
      d.Ident = AElement.Ident;
      d.EcheanceTic = FLimites.DelaiPremiereTrameS > 0 ? FTic + FLimites.DelaiPremiereTrameS + 1 : 0;
      FConnexions.push_back(confiee);
      confiee->FInscription = FReacteur->Inscrire(confiee->FDescripteur, confiee->weak_from_this());
      return;
    }
    case TGenre::Envoyer:
      if (!c->FConnecte) return;
      {
        const std::span<const std::uint8_t> morceau[] = {ALot.Octets(AElement)};
        c->EnvoyerIci(morceau);
      }
      // Past its bound the connection closes, as the server's own would.
      if (c->FEnvoi.GetSize() > TAILLE_MAX_FILE_ENVOI) c->FermerIci(true);
      return;
    case TGenre::Vider:
      if (c->FConnecte && !c->FEnvoi.EstVide()) c->EnvoyerFileIci();
      return;
    case TGenre::Fermer:
      // The server's last word about it: nothing more comes for it.
      c->FermerIci(true);
      Oublier(*c);
      return;
    case TGenre::Lire:
      c->FDeport->Suspendue = false;
      if (c->FOuvert && c->FDescripteur >= 0) c->Interet(true, c->FEcriture);
      return;
    case TGenre::Suspendre:
      c->FDeport->Suspendue = true;
      if (c->FOuvert && c->FDescripteur >= 0) c->Interet(false, c->FEcriture);
      return;
    case TGenre::Ignorer:
      c->FDeport->Ignoree = true;
      c->FDeport->AttenteGonflage = false;
      c->FReception.Clear();
      return;
    case TGenre::Authentifier:
    {
      TDeportTcp& d = *c->FDeport;
      d.Authentifiee = true;
      d.EcheanceTic = 0;
      d.OctetsRetenus = 0;
      if (d.AttenteGonflage) ReprendreGonflage(*c);
      return;
    }
    case TGenre::Accorder:
      c->FDeport->CreditGonflage += AElement.Valeur;
      if (c->FDeport->AttenteGonflage) ReprendreGonflage(*c);
      return;
    case TGenre::Rendre:
      if (FARendre.empty()) FReacteur->DemanderFinDeLot(FFinRendre);
      FARendre.push_back(c->shared_from_this());
      return;
    case TGenre::Limites: FLimites = ALot.Limites; return;
    case TGenre::Tic:
      FTic = AElement.Valeur;
      Tic();
      return;
    default: return;
  }
}

bool TBoucleConnexionsTcp::ConnexionDonnees(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int64_t ALus)
{
  TDeportTcp& d = *AConnexion.FDeport;
  if (d.Ignoree)
  {
    AFile.Clear();
    return true;
  }
  if (d.Suspendue || d.AttenteGonflage) return false;
  // A stranger's compressed body is inflated only within what the server granted it: the
  // budget is the server's, for the connections of every loop.
  struct TBudget final : IBudgetGonflage
  {
    TDeportTcp& Deport;
    explicit TBudget(TDeportTcp& ADeport) : Deport(ADeport) {}
    bool Accorder(std::size_t AOctets) override
    {
      const auto octets = static_cast<std::int64_t>(AOctets);
      if (Deport.Authentifiee) return true;
      if (Deport.CreditGonflage >= octets)
      {
        Deport.CreditGonflage -= octets;
        return true;
      }
      Deport.AttenteGonflage = true;
      Deport.GonflageDemande = octets;
      return false;
    }
  } budget(d);
  TLot& lot = LotPrincipale();
  lot.Ajouter(TGenre::Lecture, &AConnexion);
  const std::int64_t avant = AFile.GetSize() - ALus;
  try
  {
    DecoderOrdres(
        AFile, AConnexion.FCorpsRecu, ORDRES_COTE_SERVEUR, {}, [&] { return NomCanalConnexionServeur(AConnexion, d.Ident); },
        [&](const TOrdreRecu& AOrdre) {
          TBouclesConnexionsTcp::TElement& e = lot.Ajouter(TGenre::Ordre, &AConnexion);
          e.Ordre = AOrdre.Ordre;
          e.Ident = AOrdre.IdentConnexion;
          const std::span<const std::uint8_t> parametres[] = {AOrdre.Parametres()};
          lot.Copier(e, parametres);
          return true;
        },
        d.Authentifiee ? TAILLE_MAX_CORPS : FLimites.TailleMaxTrameAvantLogin, &budget);
    Suivre(AConnexion, avant, ALus, AFile.GetSize());
  }
  catch (const std::bad_alloc&)
  {
    AConnexion.FermerIci(true);
  }
  catch (...)
  {
    // The server's loop decides, as for a read of its own: this one reads no more.
    lot.Exceptions.push_back(std::current_exception());
    lot.Ajouter(TGenre::Exception, &AConnexion).Valeur = static_cast<std::int64_t>(lot.Exceptions.size() - 1);
    d.Suspendue = true;
    return false;
  }
  if (!d.AttenteGonflage) return true;
  // The frame stays whole in the queue and the rest in the socket until the grant.
  LotPrincipale().Ajouter(TGenre::Gonflage, &AConnexion).Valeur = d.GonflageDemande;
  return false;
}

void TBoucleConnexionsTcp::ReprendreGonflage(TConnexionTcp& AConnexion)
{
  TDeportTcp& d = *AConnexion.FDeport;
  d.AttenteGonflage = false;
  if (!AConnexion.FOuvert || AConnexion.FDescripteur < 0 || d.Suspendue || d.Ignoree) return;
  if (ConnexionDonnees(AConnexion, AConnexion.FReception, 0) && AConnexion.FOuvert)
    AConnexion.Interet(true, AConnexion.FEcriture);
}

void TBoucleConnexionsTcp::Suivre(TConnexionTcp& AConnexion, std::int64_t AAvant, std::int64_t ARecus, std::int64_t AApres)
{
  if (AAvant + ARecus >= SEUIL_MEMOIRE_A_RENDRE && AApres < AAvant + ARecus) FMemoireARendre = true;
  TDeportTcp& d = *AConnexion.FDeport;
  if (d.Authentifiee) return;
  // As the server does for its own: a byte alone never moves a deadline, only a frame's start.
  const bool trameFinie = AApres < AAvant + ARecus;
  if (trameFinie) d.PremiereTrameRecue = true;
  if (d.PremiereTrameRecue)
  {
    const std::int32_t delai = FLimites.DelaiTrameS;
    if (AApres == 0 || delai <= 0)
      d.EcheanceTic = 0;
    else if (trameFinie || AAvant == 0)
      d.EcheanceTic = FTic + delai + 1;
  }
  if (AApres == d.OctetsRetenus) return;
  d.OctetsRetenus = AApres;
  LotPrincipale().Ajouter(TGenre::Retenus, &AConnexion).Valeur = AApres;
}

void TBoucleConnexionsTcp::ConnexionFermee(TConnexionTcp& AConnexion)
{
  TDeportTcp& d = *AConnexion.FDeport;
  if (d.FinDite) return;
  d.FinDite = true;
  // The lot holds it until the server's loop has heard it: that loop's own reference
  // may be gone by then, and its last word (Fermer) may be followed by more for it.
  TLot& lot = LotPrincipale();
  lot.Tenues.push_back(AConnexion.shared_from_this());
  lot.Ajouter(TGenre::Fermee, &AConnexion);
}

void TBoucleConnexionsTcp::ConnexionErreur(TConnexionTcp& AConnexion, TErrorEvent AEvenement, std::int32_t& ACode)
{
  TDeportTcp& d = *AConnexion.FDeport;
  d.AvecErreur = true;
  d.Erreur = AEvenement;
  d.CodeErreur = ACode;
}

void TBoucleConnexionsTcp::Oublier(TConnexionTcp& AConnexion)
{
  const std::size_t i = AConnexion.FDeport->PlaceBoucle;
  if (i >= FConnexions.size() || FConnexions[i].get() != &AConnexion) return;
  FOubliees.push_back(std::move(FConnexions[i]));
  if (i + 1 != FConnexions.size())
  {
    FConnexions[i] = std::move(FConnexions.back());
    FConnexions[i]->FDeport->PlaceBoucle = static_cast<std::uint32_t>(i);
  }
  FConnexions.pop_back();
}

void TBoucleConnexionsTcp::Rendre()
{
  std::vector<std::shared_ptr<TConnexionTcp>> aRendre;
  aRendre.swap(FARendre);
  for (const auto& c : aRendre)
  {
    const TDeportTcp& d = *c->FDeport;
    // Nothing of it under way here: no frame begun, nothing to send, no end of batch to come
    // for it, no budget or verdict awaited. Its row, verdicts and totals are the server's already.
    const bool libre = c->FOuvert && c->FDescripteur >= 0 && !d.FinDite && !d.Suspendue && !d.Ignoree &&
                       !d.AttenteGonflage && d.CreditGonflage == 0 && (d.Authentifiee || d.PremiereTrameRecue) &&
                       c->FReception.EstVide() && c->FEnvoi.EstVide() && !c->FEcriture && !c->FEnvoiPlanifie;
    TLot& lot = LotPrincipale();
    if (!libre)
    {
      lot.Ajouter(TGenre::Gardee, c.get());
      continue;
    }
    FReacteur->Retirer(c->FInscription, c->FDescripteur);
    c->FLecture = false;
    Oublier(*c);
    FOubliees.clear();
    lot.Tenues.push_back(c);
    lot.Ajouter(TGenre::Rendue, c.get()).Valeur = static_cast<std::int64_t>(lot.Tenues.size() - 1);
  }
}

void TBoucleConnexionsTcp::Tic()
{
  if (FMemoireARendre)
  {
    FMemoireARendre = false;
    RendreMemoireLibre();
  }
  std::vector<std::shared_ptr<TConnexionTcp>> enRetard;
  for (const auto& c : FConnexions)
  {
    const TDeportTcp& d = *c->FDeport;
    // A whole frame waiting for its budget is not late.
    if (c->FOuvert && !d.Authentifiee && !d.AttenteGonflage && d.EcheanceTic != 0 && d.EcheanceTic <= FTic)
      enRetard.push_back(c);
  }
  for (const auto& c : enRetard)
  {
    if (!c->FOuvert) continue;
    TDeportTcp& d = *c->FDeport;
    d.DelaiDepasseS = d.PremiereTrameRecue ? FLimites.DelaiTrameS : FLimites.DelaiPremiereTrameS;
    c->FermerIci(true);
  }
}

// ---------------------------------------------------------------------------

std::string NomCanalConnexionServeur(const TConnexionTcp& AConnexion, std::int32_t AIdent)
{
  return Format(R"({"type":"tcp","role":"server","localaddress":"%0:s:%1:d","remoteaddress":"%2:s:%3:d","cnxid":"#%4:d"})",
                {AConnexion.AdresseLocale(), AConnexion.PortLocal(), AConnexion.AdresseDistante(), AConnexion.PortDistant(),
                 AIdent});
}

IPorteurConnexionTcp& PorteurConnexionDeportee(const TConnexionTcp& AConnexion)
{
  return TBoucleConnexionsTcp::De(AConnexion).Groupe();
}

std::size_t NombreBouclesParDefaut()
{
  cpu_set_t ensemble;
  CPU_ZERO(&ensemble);
  if (::sched_getaffinity(0, sizeof ensemble, &ensemble) != 0) return 1;
  return static_cast<std::size_t>(std::max(1, CPU_COUNT(&ensemble)));
}

TBouclesConnexionsTcp::TBouclesConnexionsTcp(IBoucleEvenements& APrincipale, IServeurBouclesTcp& AServeur,
                                             IObservateurConnexionTcp& AObservateur, std::size_t AK,
                                             const TLimitesBouclesTcp& ALimites, std::int64_t ATic)
    : FPrincipale(APrincipale), FServeur(AServeur), FObservateur(AObservateur)
{
  if (!ContexteAsio(APrincipale) || !ReacteurTcp(APrincipale))
    throw Exception("Boucles de connexions : la boucle du serveur n'a pas de contexte Asio");
  FFinDeLot = std::make_shared<TFinDeLot>(*this);
  for (std::size_t i = 1; i < AK; ++i)
  {
    FBoucles.push_back(std::make_unique<TBoucleConnexionsTcp>(*this, APrincipale, i, ALimites, ATic));
    FBoucles.back()->FVivantGroupe = FVivant;
  }
}

TBouclesConnexionsTcp::~TBouclesConnexionsTcp()
{
  // What the server last asked (closes, sends before them) reaches each loop before its stop.
  try
  {
    Vider();
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("TBouclesConnexionsTcp");
  }
  FVivant.reset();
  FBoucles.clear();
}

std::size_t TBouclesConnexionsTcp::NombreBoucles() const { return FBoucles.size() + 1; }

std::size_t TBouclesConnexionsTcp::ConnexionsPortees() const
{
  std::size_t n = 0;
  for (const auto& b : FBoucles) n += b->Connexions;
  return n;
}

TBoucleConnexionsTcp* TBouclesConnexionsTcp::Choisir()
{
  if (FBoucles.empty()) return nullptr;
  TBoucleConnexionsTcp* choisie = FBoucles.front().get();
  for (const auto& b : FBoucles)
    if (b->Connexions < choisie->Connexions) choisie = b.get();
  return choisie;
}

TReacteurTcp& TBouclesConnexionsTcp::Reacteur(TBoucleConnexionsTcp& ABoucle) { return ABoucle.Reacteur(); }

IObservateurConnexionTcp& TBouclesConnexionsTcp::Observateur(TBoucleConnexionsTcp& ABoucle)
{
  return ABoucle.Observateur();
}

void TBouclesConnexionsTcp::Confier(const std::shared_ptr<TConnexionTcp>& AConnexion, TBoucleConnexionsTcp& ABoucle)
{
  AConnexion->SetTrace(nullptr);
  AConnexion->Deporter(ABoucle);
  ++ABoucle.Connexions;
}

void TBouclesConnexionsTcp::SetLimites(const TLimitesBouclesTcp& ALimites)
{
  for (const auto& b : FBoucles)
  {
    TLot& lot = b->VersBoucle.Lot();
    lot.Limites = ALimites;
    lot.Ajouter(TGenre::Limites, nullptr);
  }
  DemanderEnvoi();
}

void TBouclesConnexionsTcp::Tic(std::int64_t ATic)
{
  if (FMemoireARendre)
  {
    FMemoireARendre = false;
    RendreMemoireLibre();
  }
  for (const auto& b : FBoucles) b->VersBoucle.Lot().Ajouter(TGenre::Tic, nullptr).Valeur = ATic;
  DemanderEnvoi();
}

void TBouclesConnexionsTcp::DemanderEnvoi()
{
  if (FFinDeLot->Demande) return;
  FFinDeLot->Demande = true;
  ReacteurTcp(FPrincipale)->DemanderFinDeLot(FFinDeLot);
}

void TBouclesConnexionsTcp::Vider()
{
  FFinDeLot->Demande = false;
  for (const auto& b : FBoucles) b->Poster();
}

TBouclesConnexionsTcp::TLot& TBouclesConnexionsTcp::LotPour(TConnexionTcp& AConnexion)
{
  TDeportTcp& d = *AConnexion.Deport();
  if (d.RetourDemande)
  {
    // Its loop may be handing it back: nothing goes there until it says.
    auto r = std::find_if(FEnRetour.begin(), FEnRetour.end(), [&](const TRetour& ARetour) { return ARetour.Adresse == &AConnexion; });
    if (r == FEnRetour.end()) r = FEnRetour.insert(FEnRetour.end(), TRetour{AConnexion.weak_from_this(), &AConnexion, nullptr});
    if (!r->Retenus) r->Retenus = std::make_unique<TLot>();
    return *r->Retenus;
  }
  TLot& lot = TBoucleConnexionsTcp::De(AConnexion).VersBoucle.Lot();
  // The first thing asked of it hands it over: registered on its loop's reactor, no reads yet.
  if (!d.Confiee)
  {
    d.Confiee = true;
    lot.Tenues.push_back(AConnexion.shared_from_this());
    TElement& e = lot.Ajouter(TGenre::Confier, &AConnexion);
    e.Valeur = static_cast<std::int64_t>(lot.Tenues.size() - 1);
    e.Ident = AConnexion.Ident();
  }
  DemanderEnvoi();
  return lot;
}

void TBouclesConnexionsTcp::Envoyer(TConnexionTcp& AConnexion, std::span<const std::span<const std::uint8_t>> AMorceaux)
{
  TLot& lot = LotPour(AConnexion);
  lot.Copier(lot.Ajouter(TGenre::Envoyer, &AConnexion), AMorceaux);
}

void TBouclesConnexionsTcp::Vider(TConnexionTcp& AConnexion) { LotPour(AConnexion).Ajouter(TGenre::Vider, &AConnexion); }

void TBouclesConnexionsTcp::DemarrerLecture(TConnexionTcp& AConnexion)
{
  AConnexion.Deport()->LecturesRefusees = false;
  LotPour(AConnexion).Ajouter(TGenre::Lire, &AConnexion);
}

void TBouclesConnexionsTcp::Authentifier(TConnexionTcp& AConnexion)
{
  if (!AConnexion.Deportee() || !AConnexion.Ouvert()) return;
  LotPour(AConnexion).Ajouter(TGenre::Authentifier, &AConnexion);
  // At once, not at the end of this batch: the program's next frames may already be bigger.
  TBoucleConnexionsTcp::De(AConnexion).Poster();
}

void TBouclesConnexionsTcp::Accorder(TConnexionTcp& AConnexion, std::int64_t AOctets)
{
  if (!AConnexion.Deportee() || !AConnexion.Ouvert()) return;
  LotPour(AConnexion).Ajouter(TGenre::Accorder, &AConnexion).Valeur = AOctets;
}

void TBouclesConnexionsTcp::Fermer(TConnexionTcp& AConnexion, bool ANotifier)
{
  TDeportTcp& d = *AConnexion.Deport();
  if (!d.Confiee)
  {
    // Never handed over (refused at its accept): its descriptor is still this loop's.
    if (AConnexion.FDescripteur >= 0) ::close(AConnexion.FDescripteur);
    AConnexion.FDescripteur = -1;
    AConnexion.FOuvert = AConnexion.FConnecte = false;
    d.FinEntendue = true;
    --TBoucleConnexionsTcp::De(AConnexion).Connexions;
  }
  else
  {
    // Its descriptor stays open until its loop applies this: the server counts it meanwhile.
    LotPour(AConnexion).Ajouter(TGenre::Fermer, &AConnexion);
    if (!d.FermetureEnCours && !d.FinEntendue)
    {
      d.FermetureEnCours = true;
      ++FFermeturesEnCours;
    }
  }
  if (ANotifier) FObservateur.ConnexionFermee(AConnexion);
}

void TBouclesConnexionsTcp::FermetureFaite(TDeportTcp& ADeport)
{
  if (!ADeport.FermetureEnCours) return;
  ADeport.FermetureEnCours = false;
  --FFermeturesEnCours;
  FServeur.FermetureFaite();
}

void TBouclesConnexionsTcp::Recevoir(std::unique_ptr<TLot> ALot, TBoucleConnexionsTcp& ASource)
{
  ++FLotsRecents;
  FEntrants.push_back(TEntrant{std::move(ALot), &ASource, 0});
  Traiter();
}

void TBouclesConnexionsTcp::Traiter()
{
  ++FProfondeur;
  while (FPremierEntrant < FEntrants.size())
  {
    TEntrant& entrant = FEntrants[FPremierEntrant];
    if (entrant.Suivant >= entrant.Lot->Elements.size())
    {
      // Given back only once no element of it is being applied (a nested wait may be).
      FFinis.emplace_back(std::move(entrant.Lot), entrant.Source);
      ++FPremierEntrant;
      continue;
    }
    const TLot& lot = *entrant.Lot;
    TBoucleConnexionsTcp& source = *entrant.Source;
    const TElement e = lot.Elements[entrant.Suivant++];
    try
    {
      Appliquer(e, lot, source);
    }
    catch (...)
    {
      SignalerExceptionCouranteJournalSysteme("TBouclesConnexionsTcp", e.Connexion ? e.Connexion->AdresseDistante() : "");
      try
      {
        if (e.Connexion) e.Connexion->Fermer(true);
      }
      catch (...)
      {
        SignalerExceptionCouranteJournalSysteme("TBouclesConnexionsTcp.Fermer");
      }
    }
  }
  if (--FProfondeur != 0) return;
  FEntrants.clear();
  FPremierEntrant = 0;
  for (auto& [lot, source] : FFinis)
    if (source->VersPrincipale.Rendre(std::move(lot))) FMemoireARendre = true;
  FFinis.clear();
  Placer();
  Vider();
}

void TBouclesConnexionsTcp::Placer()
{
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  const std::int64_t maintenant = std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
  const std::int64_t ecoule = maintenant - FDernierPlacementNs;
  if (ecoule < PERIODE_PLACEMENT_MS * 1000000) return;
  // Few orders a batch: each message pays the threads' wake-ups each way alone.
  const bool lotsMaigres = FLotsRecents > 0 && FOrdresRecents < ORDRES_PAR_LOT_CROISEMENT * FLotsRecents;
  FLotsRecents = FOrdresRecents = 0;
  FDernierPlacementNs = maintenant;
  // Those asked back whose answer can no longer come (their loop stopped) leave their places.
  std::erase_if(FEnRetour, [](const TRetour& ARetour) { return ARetour.Connexion.expired(); });
  std::vector<std::pair<std::uint32_t, std::shared_ptr<TConnexionTcp>>> choisies;
  for (const auto& f : FActives)
  {
    std::shared_ptr<TConnexionTcp> c = f.lock();
    if (!c || !c->Deportee()) continue;
    TDeportTcp& d = *c->Deport();
    // Only connections that keep this thread busy.
    if (d.Ouverte && d.Confiee && !d.LecturesRefusees && !d.RetourDemande && d.OrdresRecents >= ORDRES_CONNEXION_ACTIVE)
      choisies.emplace_back(d.OrdresRecents, std::move(c));
    d.OrdresRecents = 0;
  }
  FActives.clear();
  const std::size_t principale = FServeur.ConnexionsPrincipale() + FEnRetour.size();
  if (!lotsMaigres || principale >= FPartPrincipale || FEnRetour.size() >= RETOURS_SIMULTANES) return;
  const std::size_t places = std::min(FPartPrincipale - principale, RETOURS_SIMULTANES - FEnRetour.size());
  if (choisies.size() > places)
  {
    std::partial_sort(choisies.begin(), choisies.begin() + static_cast<std::ptrdiff_t>(places), choisies.end(),
                      [](const auto& A, const auto& B) { return A.first > B.first; });
    choisies.resize(places);
  }
  for (const auto& choisie : choisies)
  {
    const std::shared_ptr<TConnexionTcp>& c = choisie.second;
    TLot& lot = LotPour(*c);
    lot.Ajouter(TGenre::Rendre, c.get());
    c->Deport()->RetourDemande = true;
    FEnRetour.push_back(TRetour{c, c.get(), nullptr});
  }
}

std::unique_ptr<TBouclesConnexionsTcp::TLot> TBouclesConnexionsTcp::FinRetour(const TConnexionTcp& AConnexion)
{
  for (auto r = FEnRetour.begin(); r != FEnRetour.end(); ++r)
    if (r->Adresse == &AConnexion)
    {
      std::unique_ptr<TLot> retenus = std::move(r->Retenus);
      FEnRetour.erase(r);
      return retenus;
    }
  return nullptr;
}

void TBouclesConnexionsTcp::AppliquerRetenus(TConnexionTcp& AConnexion, const TLot& ARetenus)
{
  for (const TElement& e : ARetenus.Elements)
  {
    switch (e.Genre)
    {
      case TGenre::Envoyer:
      {
        const std::span<const std::uint8_t> morceau[] = {ARetenus.Octets(e)};
        AConnexion.Envoyer(morceau);
        break;
      }
      case TGenre::Vider: AConnexion.EnvoyerFile(); break;
      case TGenre::Fermer: AConnexion.FermerIci(false); return;
      // Its reads stop until they start again, as a read of this loop refused.
      case TGenre::Suspendre: AConnexion.Interet(false, AConnexion.FEcriture); break;
      case TGenre::Lire:
        if (AConnexion.FOuvert && AConnexion.FDescripteur >= 0) AConnexion.Interet(true, AConnexion.FEcriture);
        break;
      case TGenre::Ignorer: AConnexion.FReception.Clear(); break;
      // A login or a grant counts on this loop without a word: the server's totals are its own.
      default: break;
    }
  }
}

void TBouclesConnexionsTcp::Appliquer(const TElement& AElement, const TLot& ALot, TBoucleConnexionsTcp& ASource)
{
  TConnexionTcp& c = *AElement.Connexion;
  TDeportTcp& d = *c.Deport();
  switch (AElement.Genre)
  {
    case TGenre::Lecture:
      if (!d.Ouverte || d.LecturesRefusees) return;
      switch (FServeur.LectureDeportee(c))
      {
        case IServeurBouclesTcp::TLecture::Acceptee: return;
        case IServeurBouclesTcp::TLecture::Ignoree:
          // Nothing follows the server's last word about it (Fermer).
          d.LecturesRefusees = true;
          if (d.Ouverte) LotPour(c).Ajouter(TGenre::Ignorer, &c);
          return;
        case IServeurBouclesTcp::TLecture::Refusee:
          // What that read and the next ones brought before the loop hears it is dropped.
          d.LecturesRefusees = true;
          if (d.Ouverte) LotPour(c).Ajouter(TGenre::Suspendre, &c);
          return;
      }
      return;
    case TGenre::Ordre:
    {
      if (!d.Ouverte || d.LecturesRefusees) return;
      ++FOrdresRecents;
      if (d.OrdresRecents++ == 0) FActives.push_back(c.weak_from_this());
      TOrdreRecu ordre;
      ordre.Ordre = AElement.Ordre;
      ordre.IdentConnexion = AElement.Ident;
      const std::span<const std::uint8_t> parametres = ALot.Octets(AElement);
      ordre.Ailleurs = parametres.data();
      ordre.TailleParametres = parametres.size();
      FServeur.OrdreDeporte(c, ordre);
      return;
    }
    case TGenre::Retenus:
      if (d.Ouverte) FServeur.RetenusDeportes(c, AElement.Valeur);
      return;
    case TGenre::Gonflage:
      if (d.Ouverte && FServeur.GonflageDeporte(c, AElement.Valeur)) Accorder(c, AElement.Valeur);
      return;
    case TGenre::Exception:
      if (!d.Ouverte) return;
      try
      {
        std::rethrow_exception(ALot.Exceptions[static_cast<std::size_t>(AElement.Valeur)]);
      }
      catch (const std::exception& e)
      {
        FServeur.ExceptionDeportee(c, e);
      }
      catch (...)
      {
        SignalerExceptionCouranteJournalSysteme("TBouclesConnexionsTcp", c.AdresseDistante());
        c.Fermer(true);
      }
      return;
    case TGenre::Rendue:
    {
      // Its loop let it go: this loop reads and writes it now, what waited for the answer first.
      const std::shared_ptr<TConnexionTcp> rendue = ALot.Tenues[static_cast<std::size_t>(AElement.Valeur)];
      --ASource.Connexions;
      d.RetourDemande = false;
      const std::unique_ptr<TLot> retenus = FinRetour(c);
      const bool ouverte = d.Ouverte;
      rendue->Rapatrier(*ReacteurTcp(FPrincipale), FObservateur);
      if (!ouverte)
      {
        rendue->FermerIci(false);
        FermetureFaite(d);
        return;
      }
      FServeur.ConnexionRapatriee(*rendue);
      if (retenus) AppliquerRetenus(*rendue, *retenus);
      return;
    }
    case TGenre::Gardee:
    {
      // It stays: what waited goes to its loop, in order.
      d.RetourDemande = false;
      const std::unique_ptr<TLot> retenus = FinRetour(c);
      if (!retenus) return;
      for (const TElement& e : retenus->Elements)
      {
        TLot& lot = LotPour(c);
        TElement& copie = lot.Ajouter(e.Genre, &c);
        copie.Valeur = e.Valeur;
        if (e.Taille != 0)
        {
          const std::span<const std::uint8_t> morceau[] = {retenus->Octets(e)};
          lot.Copier(copie, morceau);
        }
      }
      return;
    }
    case TGenre::Fermee:
    {
      // The loop's last word about it. Held until the end of this element: the server may
      // forget it meanwhile.
      const std::shared_ptr<TConnexionTcp> garde = c.shared_from_this();
      d.FinEntendue = true;
      --ASource.Connexions;
      FermetureFaite(d);
      if (!d.Ouverte) return;
      d.Ouverte = false;
      LotPour(c).Ajouter(TGenre::Fermer, &c);
      if (d.DelaiDepasseS != 0)
        FServeur.RefusDeporte(c, d.PremiereTrameRecue ? Format("trame incomplète après %d s", {d.DelaiDepasseS})
                                                      : Format("aucune trame après %d s", {d.DelaiDepasseS}));
      if (d.AvecErreur)
      {
        std::int32_t code = d.CodeErreur;
        FObservateur.ConnexionErreur(c, d.Erreur, code);
      }
      FObservateur.ConnexionFermee(c);
      return;
    }
    default: return;
  }
}
