// A service between two copies of one base (CopiesBase.h): its parameters are an
// article, an article number and a number chosen by genre, which cross as idents; one
// operation answers a result on several articles. Served in this process by the tests
// and in the stand-in publisher's process by the two-process run.
#pragma once

#include <string>
#include <vector>

#include "framework/core/ServiceDeclare.h"
#include "framework/database/net/ResultatOperationTableau.h"
#include "framework/database/net/SerialisateursArticle.h"
#include "framework/peers/ServiceInvocable.h"
#include "tests/framework/database/net/CopiesBase.h"

namespace cb
{
class IServiceCopie : public virtual IInterface
{
public:
  KV_INTERFACE("{8E41C6A2-57D3-4B09-A2F8-1C6E9D3B7F50}")
  virtual void Recevoir(const tcs::TMembre& AMembre, std::uint32_t ANumeroGroupe, tcs::TypeGenreCible AGenre,
                        std::uint32_t ANumeroCible) = 0;
  // Treats three groups, the second failing: a result of one failure in three.
  virtual TRef<IResultatOperationTableau> TraiterGroupes(std::uint32_t APremier, std::uint32_t ASecond,
                                                         std::uint32_t ATroisieme) = 0;
};
KV_SERVICE(IServiceCopie, IInterface, (Recevoir, "AMembre", "ANumeroGroupe", "AGenre", "ANumeroCible"),
           (TraiterGroupes, "APremier", "ASecond", "ATroisieme"))
KV_SERVICE_IMPL_INLINE(IServiceCopie)

struct TRecu
{
  tcs::TMembre Membre;
  std::uint32_t NumeroGroupe = 0;
  tcs::TypeGenreCible Genre = tcs::GC_Groupe;
  std::uint32_t NumeroCible = 0;
};

inline TInfoParametreServiceInvocable* Parametre(TInfoMethodeServiceInvocable* AMethode, const std::string& ANom)
{
  for (std::int32_t i = 0; i < AMethode->Parametres().Nombre(); ++i)
    if (AMethode->Parametres()[i]->Nom() == ANom) return AMethode->Parametres()[i];
  return nullptr;
}

// The description of the service as each copy declares it: its own tables behind the
// parameters, the number chosen by the genre parameter.
inline void DeclarerTables(IInfoServiceInvocable* ADescription, TCopie& ACopie)
{
  TInfoMethodeServiceInvocable* m = ADescription->TrouverMethode("Recevoir");
  Parametre(m, "AMembre")->SetSerialisateur(NouveauRef<TSerialisateurArticle>(&ACopie.Base.Membres).get());
  Parametre(m, "ANumeroGroupe")->SetSerialisateur(NouveauRef<TSerialisateurNumeroArticle>(&ACopie.Base.Groupes).get());
  std::vector<TXiClientServeur_*> parGenre{&ACopie.Base.Groupes, &ACopie.Base.Membres, nullptr};
  Parametre(m, "ANumeroCible")->SetSerialisateur(NouveauRef<TSerialisateurNumeroEtGenreArticle>(parGenre).get());
  m->InfoCouplages().push_back({{Parametre(m, "ANumeroCible")->Position()}, {Parametre(m, "AGenre")->Position()}});
  TInfoMethodeServiceInvocable* t = ADescription->TrouverMethode("TraiterGroupes");
  for (const char* p : {"APremier", "ASecond", "ATroisieme"})
    Parametre(t, p)->SetSerialisateur(NouveauRef<TSerialisateurNumeroArticle>(&ACopie.Base.Groupes).get());
}

class TServiceCopie : public TServiceInvocable, public virtual IServiceCopie
{
public:
  KV_INTERFACES(IServiceCopie)
  using Heritee = TServiceInvocable;
  TServiceCopie(TListeProxiesServicesInvocables* AListe, TCopie* ACopie) : TServiceInvocable(AListe), FCopie(ACopie) {}
  // The service is served on the receiver's own tables.
  void DefinirProxies() override
  {
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceCopie>());
    DeclarerTables(d.get(), *FCopie);
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get()).get());
  }
  void Recevoir(const tcs::TMembre& AMembre, std::uint32_t ANumeroGroupe, tcs::TypeGenreCible AGenre,
                std::uint32_t ANumeroCible) override
  {
    Recus.push_back({AMembre, ANumeroGroupe, AGenre, ANumeroCible});
  }
  TRef<IResultatOperationTableau> TraiterGroupes(std::uint32_t APremier, std::uint32_t ASecond, std::uint32_t ATroisieme) override
  {
    auto r = NouveauRef<TResultatOperationTableau>(&FCopie->Base.Groupes);
    for (std::uint32_t n : {APremier, ASecond, ATroisieme})
    {
      if (n == ASecond)
        r->TraiterException(Exception("Groupe verrouillé"), n, OOT_ContinuerSiErreur);
      else
        r->TraiterResultat(nullptr, n, OOT_ContinuerSiErreur);
    }
    return TRef<IResultatOperationTableau>(r.get());
  }
  std::vector<TRecu> Recus;

private:
  TCopie* FCopie;
};
}  // namespace cb
