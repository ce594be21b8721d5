// Two copies of one base for the tests of what crosses between peers: the same articles
// under the same idents, but under other numbers in the second copy (a placeholder
// article took the first numbers there). Each copy persists its groups and members
// through net tables known to its serialisation context by their names.
#pragma once

#include <memory>
#include <string>

#include "framework/core/Serialisation.h"
#include "framework/database/net/NetXi.h"
#include "tests/framework/database/net/TablesCS.h"

namespace cb
{
struct TGroupeDisque
{
  std::uint32_t Ident = 0;
  std::string Nom;
};
KV_RECORD(TGroupeDisque, KV_CHAMP(TGroupeDisque, Ident), KV_CHAMP(TGroupeDisque, Nom))

struct TMembreDisque
{
  std::uint32_t Ident = 0;
  std::string Nom;
  std::uint32_t IdentGroupe = 0;
  std::uint32_t IdentParrain = 0;
};
KV_RECORD(TMembreDisque, KV_CHAMP(TMembreDisque, Ident), KV_CHAMP(TMembreDisque, Nom), KV_CHAMP(TMembreDisque, IdentGroupe),
          KV_CHAMP(TMembreDisque, IdentParrain))

class TNetGroupesCopie : public TNetXiType<TGroupeDisque, tcs::TGroupe>
{
public:
  explicit TNetGroupesCopie(tcs::TTableGroupes* ATable, TypeInfosArticle AInfos = {})
      : TNetXiType(nullptr, ATable, "groupes", {1, 0}, std::move(AInfos))
  {
  }

protected:
  TRef<IResultat> VersArticle(const TGroupeDisque& ANet, tcs::TGroupe& AArticle, std::int32_t) override
  {
    AArticle.Ident = ANet.Ident;
    AArticle.Nom = ANet.Nom;
    return {};
  }
  TRef<IResultat> VersNet(const tcs::TGroupe& AArticle, TGroupeDisque& ANet, std::int32_t, std::uint32_t) override
  {
    ANet.Ident = AArticle.Ident;
    ANet.Nom = AArticle.Nom;
    return {};
  }
};

class TNetMembresCopie : public TNetXiType<TMembreDisque, tcs::TMembre>
{
public:
  TNetMembresCopie(tcs::TTableMembres* ATable, tcs::TTableGroupes* AGroupes)
      : TNetXiType(nullptr, ATable, "membres", {1, 0}, {}), FGroupes(AGroupes), FMembres(ATable)
  {
  }

protected:
  TRef<IResultat> VersArticle(const TMembreDisque& ANet, tcs::TMembre& AArticle, std::int32_t) override
  {
    TRef<IResultat> e;
    AArticle.Ident = ANet.Ident;
    AArticle.Nom = ANet.Nom;
    AArticle.Groupe = NumeroDepuisIdent(FGroupes, ANet.IdentGroupe, true, Table(), e, false, 0);
    AArticle.Parrain = NumeroDepuisIdent(FMembres, ANet.IdentParrain, false, Table(), e, false, 0);
    return e;
  }
  TRef<IResultat> VersNet(const tcs::TMembre& AArticle, TMembreDisque& ANet, std::int32_t, std::uint32_t) override
  {
    TRef<IResultat> e;
    ANet.Ident = AArticle.Ident;
    ANet.Nom = AArticle.Nom;
    ANet.IdentGroupe = IdentDepuisNumero(FGroupes, AArticle.Groupe, true, Table(), e, false, 0);
    ANet.IdentParrain = IdentDepuisNumero(FMembres, AArticle.Parrain, false, Table(), e, false, 0);
    return e;
  }

private:
  tcs::TTableGroupes* FGroupes;
  tcs::TTableMembres* FMembres;
};

struct TCopie
{
  tcs::TBase Base;
  TNetGroupesCopie NetGroupes{&Base.Groupes};
  TNetMembresCopie NetMembres{&Base.Membres, &Base.Groupes};
  TRef<TContexteSerialisation> Contexte = NouveauRef<TContexteSerialisation>();

  // ADecalage: placeholder articles added first and deleted at the end, so that numbers
  // differ from the other copy's.
  explicit TCopie(bool ADecalage)
  {
    Contexte->SetObjet("groupes", &NetGroupes);
    Contexte->SetObjet("membres", &NetMembres);
    std::uint32_t tampon = 0, tamponMembre = 0;
    if (ADecalage)
    {
      tcs::TGroupe g = tcs::G("tampon");
      g.Ident = 900;
      tampon = Base.Groupes.Ajouter(g);
    }
    for (const char* nom : {"Sixième A", "Cinquième B", "Quatrième C"}) Ajouter(tcs::G(nom));
    if (ADecalage)
    {
      tcs::TMembre m = tcs::M("tampon", Groupe(1));
      m.Ident = 900;
      tamponMembre = Base.Membres.Ajouter(m);
    }
    Ajouter(tcs::M("Aline Perrot", Groupe(2)));
    Ajouter(tcs::M("Bruno Vidal", Groupe(3), Membre(1)));
    if (ADecalage)
    {
      Base.Membres.SupprimerArticle(tamponMembre);
      Base.Groupes.SupprimerArticle(tampon);
    }
    Base.Groupes.SetCompteurIdent(3);
    Base.Membres.SetCompteurIdent(2);
  }
  std::uint32_t Groupe(std::uint32_t AIdent) { return Base.Groupes.NumeroDeIdent(AIdent); }
  std::uint32_t Membre(std::uint32_t AIdent) { return Base.Membres.NumeroDeIdent(AIdent); }

private:
  // Idents in order of creation, whatever the numbers.
  void Ajouter(tcs::TGroupe AGroupe)
  {
    AGroupe.Ident = ++FIdentGroupe;
    Base.Groupes.Ajouter(AGroupe);
  }
  void Ajouter(tcs::TMembre AMembre)
  {
    AMembre.Ident = ++FIdentMembre;
    Base.Membres.Ajouter(AMembre);
  }
  std::uint32_t FIdentGroupe = 0, FIdentMembre = 0;
};
}  // namespace cb
