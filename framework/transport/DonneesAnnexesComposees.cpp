/*
 * Merges several annex-data providers into one object, and the transactions they return into one
 * transaction. Writing and reading visit the members in the same order, since the composite adds
 * no mark of whose data comes next. What reading returns goes through the same composition, so a
 * call gets no transaction, a single one or a composite. The composite begins its members forwards
 * and ends them backwards.
 */
#include "framework/transport/DonneesAnnexesComposees.h"

#include "framework/core/ExceptionCourante.h"
#include "framework/core/InfoServiceInvocable.h"

KV_CLASSE_IMPL(TInformationsSessionApi)
KV_CLASSE_IMPL(TInformationsSessionClientHttp)
KV_CLASSE_IMPL(TMemorisationJetonLogin)
KV_CLASSE_IMPL_CREABLE(TGestionDonneesAnnexesComposee, &KvCreerObjet<TGestionDonneesAnnexesComposee>)
KV_CLASSE_IMPL(TTransactionBackendServicesComposee)
// A program reads it from the relay without ever having made one.
KV_DECLARER_META_INFO(TGestionDonneesAnnexesComposee)

namespace
{
// ACreer runs only when at least two entries remain, so a lone provider or transaction gets no
// wrapper.
template <class I>
TRef<I> Composer(const std::vector<TRef<I>>& AMembres, auto ACreer)
{
  std::vector<TRef<I>> gardes;
  for (const auto& m : AMembres)
    if (m) gardes.push_back(m);
  if (gardes.empty()) return nullptr;
  if (gardes.size() == 1) return gardes.front();
  return ACreer(std::move(gardes));
}
}  // namespace

TRef<IGestionDonneesAnnexes> ComposerGestionsDonneesAnnexes(const TypeGestionsDonneesAnnexes& AMembres)
{
  return Composer(AMembres, [](TypeGestionsDonneesAnnexes A) {
    return TRef<IGestionDonneesAnnexes>(NouveauRef<TGestionDonneesAnnexesComposee>(std::move(A)));
  });
}

TRef<ITransactionBackendServices> ComposerTransactionsBackendServices(const TypeTransactionsBackendServices& AMembres)
{
  return Composer(AMembres, [](TypeTransactionsBackendServices A) {
    return TRef<ITransactionBackendServices>(NouveauRef<TTransactionBackendServicesComposee>(std::move(A)));
  });
}

void TGestionDonneesAnnexesComposee::EcrireDonneesAnnexes(IFormatter* AFormateur, std::int32_t AAutorisations)
{
  for (auto& m : FMembres) m->EcrireDonneesAnnexes(AFormateur, AAutorisations);
}

TRef<ITransactionBackendServices> TGestionDonneesAnnexesComposee::LireDonneesAnnexes(IFormatter* AFormateur,
                                                                                      const TContexteAppel& AAppel)
{
  TypeTransactionsBackendServices t;
  // An empty reference returned here is dropped by the composition below, so it never reaches
  // Debut or Fin.
  for (auto& m : FMembres) t.push_back(m->LireDonneesAnnexes(AFormateur, AAppel));
  return ComposerTransactionsBackendServices(t);
}

void TGestionDonneesAnnexesComposee::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // The count goes first because Deserialiser needs it to know how many interfaces follow.
  AFormateur->WriteInteger(static_cast<std::int32_t>(FMembres.size()));
  for (auto& m : FMembres) AFormateur->WriteInterface(m.get(), AFormat);
}

void TGestionDonneesAnnexesComposee::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // Each member takes at least its class's name length.
  const std::int32_t n = LireCompteVerifie(AFormateur, 4);
  FMembres.clear();
  for (std::int32_t i = 0; i < n; ++i)
  {
    TRef<IInterface> o = AFormateur->ReadInterface(AFormat);
    TRef<IGestionDonneesAnnexes> g = Supports<IGestionDonneesAnnexes>(o);
    // An object that does not offer IGestionDonneesAnnexes stops the whole read.
    if (o && !g) LeverErreurLectureFlux();
    FMembres.push_back(g);
  }
}

std::int32_t TTransactionBackendServicesComposee::Debut(IJournalInvocationsServices* AJournal)
{
  // Lives outside the try so the handler knows how many members began: with three members and the
  // third raising, it is 2, and members 1 and 0 are ended.
  std::size_t commences = 0;
  try
  {
    for (; commences < FMembres.size(); ++commences) FMembres[commences]->Debut(AJournal);
  }
  catch (...)
  {
    for (std::size_t i = commences; i-- > 0;)
    {
      // Each end has its own try: a failure here is logged, the remaining members still end, and
      // the exception rethrown is the one from Debut.
      try
      {
        FMembres[i]->Fin(false);
      }
      catch (...)
      {
        SignalerExceptionCouranteJournalSysteme("Échec de la fin d'une transaction annexe après un échec de son début");
      }
    }
    throw;
  }
  // The number of members, not a sum of what their own Debut returned.
  return static_cast<std::int32_t>(FMembres.size());
}

void TTransactionBackendServicesComposee::Fin(bool ASucces)
{
  for (std::size_t i = FMembres.size(); i-- > 0;) FMembres[i]->Fin(ASucces);
}
