#include "framework/peers/AbonneurInterlocuteur.h"
#include <algorithm>

#include "framework/core/JournalException.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"

KV_CLASSE_IMPL(TAbonneNotifCS)
KV_CLASSE_IMPL(TAbonneurInterlocuteur)

class TAbonneurInterlocuteur::TAbonne : public TAbonneInterlocuteurBase
{
public:
  explicit TAbonne(TAbonneurInterlocuteur* AAbonneur) : FAbonneur(AAbonneur) {}
  void SurConnexion(IInterlocuteur* I) override
  {
    if (FAbonneur) FAbonneur->Transmettre(true, I);
  }
  void SurDeconnexion(IInterlocuteur* I) override
  {
    if (FAbonneur) FAbonneur->Transmettre(false, I);
  }
  void Detacher() { FAbonneur = nullptr; }

private:
  TAbonneurInterlocuteur* FAbonneur;  // cleared when it detaches
};

void TAbonneNotifCS::SurChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur)
{
  if (AConnecte)
  {
    TraiterChangementConnexion(true, AInterlocuteur);
    FInterlocuteur = AInterlocuteur;
    return;
  }
  TRef<IInterlocuteur> i = AInterlocuteur ? TRef<IInterlocuteur>(AInterlocuteur) : FInterlocuteur;
  if (!i) return;
  TraiterChangementConnexion(false, i.get());
  FInterlocuteur = nullptr;
}

TAbonneurInterlocuteur::TAbonneurInterlocuteur(IInterlocuteur* AInterlocuteur)
    : TObjetInterfacable(true), FInterlocuteur(AInterlocuteur)
{
  auto abonne = NouveauRef<TAbonne>(this);
  FAbonne = static_cast<IAbonneInterlocuteur*>(abonne.get());
  FInterlocuteur->GetAbonnes().Abonner(FAbonne.get());
}

TAbonneurInterlocuteur::~TAbonneurInterlocuteur()
{
  if (!FInterlocuteur) return;
  try
  {
    Detacher();
  }
  catch (...)
  {
    JournaliserExceptionCourante("TAbonneurInterlocuteur.Destroy");
  }
}

void TAbonneurInterlocuteur::Abonner(std::int32_t AFonctionServeur, std::int32_t APublique, IAbonneNotifCS* AAbonne)
{
  auto it = std::find_if(FEntrees.begin(), FEntrees.end(), [&](const auto& E) { return E.FonctionServeur == AFonctionServeur; });
  if (it == FEntrees.end()) it = FEntrees.insert(FEntrees.end(), TypeAbonnesParFonction{AFonctionServeur, {}});
  it->Abonnes.emplace_back(AAbonne);
  TRef<IAbonneNotifCS> garde(AAbonne);
  if (TRef<IInterlocuteur> i = TryGetInterlocuteurAccessible(AFonctionServeur, APublique)) AAbonne->SurChangementConnexion(true, i.get());
}

void TAbonneurInterlocuteur::Desabonner(std::int32_t AFonctionServeur, IAbonneNotifCS* AAbonne)
{
  for (auto& e : FEntrees)
    if (e.FonctionServeur == AFonctionServeur)
    {
      auto a = std::find_if(e.Abonnes.begin(), e.Abonnes.end(), [&](const auto& X) { return X.get() == AAbonne; });
      if (a != e.Abonnes.end()) e.Abonnes.erase(a);
      return;
    }
}

void TAbonneurInterlocuteur::Detacher()
{
  TRef<TAbonneurInterlocuteur> garde(this);
  if (FInterlocuteur)
  {
    static_cast<TAbonne*>(dynamic_cast<TAbonneInterlocuteurBase*>(FAbonne.get()))->Detacher();
    FInterlocuteur->GetAbonnes().Desabonner(FAbonne.get());
    FInterlocuteur = nullptr;
  }
  const std::vector<TypeAbonnesParFonction> entrees = std::move(FEntrees);
  FEntrees.clear();
  FAnnonces.clear();
  for (const auto& e : entrees)
    for (const auto& a : e.Abonnes) a->SurChangementConnexion(false, nullptr);
}

void TAbonneurInterlocuteur::Transmettre(bool AConnecte, IInterlocuteur* AInterlocuteur)
{
  // Only what a lookup from the followed endpoint would give: an endpoint declared
  // behind another endpoint of the process claims its mask, it is not this one's neighbour.
  if (AConnecte)
  {
    if (!FInterlocuteur || !EstRouteParUnCanal(FInterlocuteur.get(), AInterlocuteur)) return;
    FAnnonces.emplace(AInterlocuteur, AInterlocuteur);
  }
  else if (FAnnonces.erase(AInterlocuteur) == 0)
    return;
  const std::int32_t fonctions = AInterlocuteur->GetFonctions();
  const std::vector<TypeAbonnesParFonction> entrees = FEntrees;
  for (const auto& e : entrees)
    if ((e.FonctionServeur & fonctions) == e.FonctionServeur)
      for (const auto& a : e.Abonnes) a->SurChangementConnexion(AConnecte, AInterlocuteur);
}
