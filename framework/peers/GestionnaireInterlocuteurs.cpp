/*
 * Keeps the published endpoints and finds them by function mask, directly or through a gateway
 * endpoint. The free functions fetch the registry from the extension dictionary on each lookup, so
 * callers hold no reference to it. Lookups starting with TryGet return null when nothing is found,
 * and their Get counterparts turn that null into an exception.
 */
#include "framework/peers/GestionnaireInterlocuteurs.h"

#include "framework/application/ApplicationCommuneKovalin.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/JournalException.h"

KV_CLASSE_IMPL(TGestionnaireInterlocuteurs)
KV_CLASSE_IMPL(TFournisseurInterlocuteurPublic)

namespace
{
TRef<IInterface> CreerGestionnaireInterlocuteurs()
{
  return TRef<IInterface>(static_cast<IGestionnaireInterlocuteurs*>(NouveauRef<TGestionnaireInterlocuteurs>().get()));
}
// The common build registers the registry this layer makes.
[[maybe_unused]] const bool s_createur = (DefinirCreateurGestionnaireInterlocuteurs(&CreerGestionnaireInterlocuteurs), true);
}  // namespace

TGestionnaireInterlocuteurs::~TGestionnaireInterlocuteurs()
{
  // An exception leaving a destructor would end the program, so it is journaled instead.
  try
  {
    RetirerTout();
  }
  catch (...)
  {
    JournaliserExceptionCourante("TGestionnaireInterlocuteurs.Destroy");
  }
}

void TGestionnaireInterlocuteurs::Publier(IInterlocuteur* AInterlocuteur)
{
  const std::int32_t fonctions = AInterlocuteur->GetFonctions();
  // Masks are compared bit by bit: with 6 published, 4 is refused and 8 is accepted. The check
  // comes before the insertion, so a refusal leaves the list unchanged.
  for (const auto& i : FInterlocuteurs)
    if (i->GetFonctions() & fonctions) throw Exception(LoadResString(GestionnaireInterlocuteurs_RS_FonctionsEnDouble));
  FInterlocuteurs.emplace_back(AInterlocuteur);
}

TRef<IInterlocuteur> TGestionnaireInterlocuteurs::ChercherInterlocuteurPublie(std::int32_t AFonctions)
{
  // When AFonctions has several bits, more than one endpoint may match, and the earliest published
  // wins.
  for (const auto& i : FInterlocuteurs)
    if (i->GetFonctions() & AFonctions) return i;
  return nullptr;
}

void TGestionnaireInterlocuteurs::RetirerTout()
{
  // The loop runs on a copy, so a change to the registry during these calls cannot disturb it.
  const TypeInterlocuteurs tous = FInterlocuteurs;
  for (const auto& i : tous)
  {
    i->SetRoutable(false);
    i->SetGestionDonneesAnnexes(nullptr);
  }
  FInterlocuteurs.clear();
}

TRef<IInterlocuteur> TFournisseurInterlocuteurPublic::GetInterlocuteurAccessible(std::int32_t AFonctions)
{
  // The leading :: is required, as the method's own name hides the free function with two
  // parameters.
  return ::GetInterlocuteurAccessible(AFonctions, FFonctionsPasserelle);
}

TRef<IInterlocuteur> TFournisseurInterlocuteurPublic::TryGetInterlocuteurAccessible(std::int32_t AFonctions)
{
  return ::TryGetInterlocuteurAccessible(AFonctions, FFonctionsPasserelle);
}

bool TryGetGestionnaireInterlocuteurs(TRef<IGestionnaireInterlocuteurs>& AGestionnaire)
{
  TDictionnaireExtensions* d = TSingletonDictionnaireExtensions::DictionnaireSiAccessible();
  // Cleared first, so the caller gets null and not its old reference when there is no dictionary.
  AGestionnaire = nullptr;
  return d && d->TryGetExtension(AGestionnaire);
}

TRef<IInterlocuteur> TryGetInterlocuteurPublie(std::int32_t AFonctions)
{
  TRef<IGestionnaireInterlocuteurs> g;
  return TryGetGestionnaireInterlocuteurs(g) ? g->ChercherInterlocuteurPublie(AFonctions) : nullptr;
}

TRef<IInterlocuteur> GetInterlocuteurPublie(std::int32_t AFonctions)
{
  TRef<IInterlocuteur> i = TryGetInterlocuteurPublie(AFonctions);
  if (!i) throw Exception(LoadResString(I_Interlocuteur_RS_InterlocuteurNonTrouve));
  return i;
}

TRef<IInterlocuteur> TryGetInterlocuteurAccessible(std::int32_t AFonctions, std::int32_t AFonctionsPasserelle)
{
  // A directly published endpoint wins over one behind the gateway. For 8 with gateway 4, a
  // published 8 is returned; failing that, the published 4 is searched for a connected 8.
  if (TRef<IInterlocuteur> i = TryGetInterlocuteurPublie(AFonctions)) return i;
  TRef<IInterlocuteur> passerelle = TryGetInterlocuteurPublie(AFonctionsPasserelle);
  return passerelle ? TryGetInterlocuteurConnecte(passerelle.get(), AFonctions) : nullptr;
}

TRef<IInterlocuteur> GetInterlocuteurAccessible(std::int32_t AFonctions, std::int32_t AFonctionsPasserelle)
{
  TRef<IInterlocuteur> i = TryGetInterlocuteurAccessible(AFonctions, AFonctionsPasserelle);
  if (!i) throw Exception(LoadResString(I_Interlocuteur_RS_InterlocuteurNonTrouve));
  return i;
}
