#include "framework/core/ServicesApplication.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/GestionExceptionApplication.h"

KV_CLASSE_IMPL(TServiceKovalinBase)

void TServiceKovalinBase::SetActif(bool AActif)
{
  const bool reveil = AActif && !FActif;
  FActif = AActif;
  if (reveil) TServicesApplication::Reveiller();
}

namespace
{
// The services whose step is under way, the outermost first: as deep as the waits nest.
// Never freed: a pass may run after static destructors.
std::vector<IServiceKovalin*>& EtapesEnCours()
{
  static auto* s_etapes = new std::vector<IServiceKovalin*>();
  return *s_etapes;
}
}  // namespace

TEtapeServiceKovalin::TEtapeServiceKovalin(IServiceKovalin* AService) : FService(AService), FEntree(!EnCours(AService))
{
  if (FEntree) EtapesEnCours().push_back(AService);
}

TEtapeServiceKovalin::~TEtapeServiceKovalin()
{
  if (!FEntree) return;
  auto& etapes = EtapesEnCours();
  etapes.erase(std::find(etapes.begin(), etapes.end(), FService));
}

bool TEtapeServiceKovalin::EnCours(IServiceKovalin* AService)
{
  const auto& etapes = EtapesEnCours();
  return std::find(etapes.begin(), etapes.end(), AService) != etapes.end();
}

namespace
{
using TListeServices = std::vector<TRef<IServiceKovalin>>;
// One list per (trigger, priority), at trigger * 3 + priority. Main thread only.
// A plain pointer: the finalisation may run after static destructors.
std::array<TListeServices, 6>* g_listes = nullptr;
std::function<void()>* g_surAjout = nullptr;
std::function<void()>* g_surRetrait = nullptr;

std::array<TListeServices, 6>& ListesServices()
{
  if (!g_listes)
  {
    g_listes = new std::array<TListeServices, 6>();
    TClasseFinalisable::RecenserClasseFinalisable(&TServicesApplication::Finaliser, cfFinalisationPrecoce);
  }
  return *g_listes;
}

bool Retirer(std::array<TListeServices, 6>& AListes, IServiceKovalin* AService)
{
  for (auto& l : AListes)
    for (auto it = l.begin(); it != l.end(); ++it)
      if (it->get() == AService)
      {
        l.erase(it);
        return true;
      }
  return false;
}
}  // namespace

bool TServicesApplication::Ajouter(IServiceKovalin* AServiceKovalin, TypeDeclenchementServiceKovalin ADeclenchement,
                                   TypePrioriteServiceKovalin APriorite, bool AActiverService)
{
  auto& listes = ListesServices();
  TRef<IServiceKovalin> garde(AServiceKovalin);  // the removal must not free it
  const bool existait = Retirer(listes, AServiceKovalin);
  listes[ADeclenchement * 3 + APriorite].push_back(garde);
  if (AActiverService) AServiceKovalin->SetActif(true);
  if (g_surAjout && *g_surAjout) (*g_surAjout)();
  return !existait;
}

bool TServicesApplication::Enlever(IServiceKovalin* AServiceKovalin)
{
  if (!g_listes) return false;
  TRef<IServiceKovalin> garde(AServiceKovalin);
  const bool retire = Retirer(*g_listes, AServiceKovalin);
  if (retire && g_surRetrait && *g_surRetrait) (*g_surRetrait)();
  return retire;
}

bool TServicesApplication::Invoquer(TypeDeclenchementServiceKovalin ADeclenchement)
{
  bool resultat = true;
  for (int priorite = psiEnPremier; priorite <= psiEnDernier; ++priorite)
  {
    // A snapshot: services may register or unregister services while they run.
    const TListeServices cliche = ListesServices()[ADeclenchement * 3 + priorite];
    for (const auto& s : cliche)
    {
      if (!s->GetActif()) continue;
      const TEtapeServiceKovalin etape(s.get());
      if (!etape.Entree()) continue;
      try
      {
        const bool fini = s->Executer();
        resultat = resultat && fini;
      }
      catch (const Exception& e)
      {
        // The step counts as not done, the result is unchanged and the pass goes on.
        GererExceptionApplication(dynamic_cast<TObject*>(s.get()), e, "Service de l'application");
      }
    }
  }
  return resultat;
}

bool TServicesApplication::AuMoinsUnService()
{
  if (!g_listes) return false;
  for (const auto& l : *g_listes)
    for (const TRef<IServiceKovalin>& s : l)
      if (!Supports<IServiceKovalinSurReveil>(s.get())) return true;
  return false;
}

std::int64_t TServicesApplication::ProchainPassage(std::int64_t APas, bool* AAuPas)
{
  if (AAuPas) *AAuPas = false;
  if (!g_listes) return -1;
  const std::int64_t maintenant = TickCountActuel();
  std::int64_t delai = -1;
  const auto retenir = [&](std::int64_t ADelai) {
    if (delai < 0 || ADelai < delai) delai = ADelai;
  };
  for (const auto& l : *g_listes)
    for (const TRef<IServiceKovalin>& s : l)
    {
      if (Supports<IServiceKovalinSurReveil>(s.get()) || !s->GetActif()) continue;
      if (TRef<IServiceKovalinEcheance> e = Supports<IServiceKovalinEcheance>(s.get()))
      {
        const std::int64_t echeance = e->ProchaineEcheance();
        if (echeance != INT64_MAX) retenir(echeance <= maintenant ? 0 : echeance - maintenant);
      }
      else
      {
        retenir(APas);
        if (AAuPas) *AAuPas = true;
      }
    }
  return delai;
}

void TServicesApplication::Reveiller()
{
  if (g_surAjout && *g_surAjout) (*g_surAjout)();
}

void TServicesApplication::DefinirSurAjout(std::function<void()> AObservateur)
{
  if (!g_surAjout) g_surAjout = new std::function<void()>;
  *g_surAjout = std::move(AObservateur);
}

void TServicesApplication::DefinirSurRetrait(std::function<void()> AObservateur)
{
  if (!g_surRetrait) g_surRetrait = new std::function<void()>;
  *g_surRetrait = std::move(AObservateur);
}

void TServicesApplication::Arreter()
{
  for (auto& l : ListesServices())
  {
    const TListeServices cliche = l;
    for (const auto& s : cliche) s->SetActif(false);
  }
  // One at a time, out of its list first: a service's release may free others (an owner
  // that goes with its last reference), which then leave their lists themselves.
  for (auto& l : ListesServices())
    while (!l.empty())
    {
      TRef<IServiceKovalin> s = std::move(l.back());
      l.pop_back();
      s = nullptr;
    }
}

void TServicesApplication::Finaliser()
{
  delete g_listes;
  g_listes = nullptr;
}
