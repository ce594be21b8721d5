// The accounts that live on a data server (a GUID and a name, one data server each),
// and the user genre by which a row points either to a user of the base or to one of
// these accounts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "relay/users/NetXiBaseUtilisateurs.h"

class TXiServeurDonnees;

KV_ENUM(TypeGenreUtilisateur, std::uint8_t, GU_BaseUti, GU_ServeurDonnees)

struct TypeUtilisateurServeurDonnees
{
  std::uint32_t Ident = 0;
  TGUID Identifiant{};
  std::string Nom;
  // A row number in the servers table, declared as a reference to it by DeclarerReferencements.
  std::uint32_t NumeroServeurDonnees = 0;
};
// A field added to the struct has to be listed here too, and copied in both conversions if the net
// form is to carry it.
KV_RECORD(TypeUtilisateurServeurDonnees, KV_CHAMP(TypeUtilisateurServeurDonnees, Ident),
          KV_CHAMP(TypeUtilisateurServeurDonnees, Identifiant), KV_CHAMP(TypeUtilisateurServeurDonnees, Nom),
          KV_CHAMP(TypeUtilisateurServeurDonnees, NumeroServeurDonnees))

struct TypeNetUtilisateurServeurDonnees
{
  std::uint32_t Ident = 0;
  TGUID Identifiant{};
  std::string Nom;
  // Takes the place of NumeroServeurDonnees: if server number 3 has Ident 70, the net row carries
  // 70 and reading it gives 3 again.
  std::uint32_t IdentServeurDonnees = 0;
};
KV_RECORD(TypeNetUtilisateurServeurDonnees, KV_CHAMP(TypeNetUtilisateurServeurDonnees, Ident),
          KV_CHAMP(TypeNetUtilisateurServeurDonnees, Identifiant), KV_CHAMP(TypeNetUtilisateurServeurDonnees, Nom),
          KV_CHAMP(TypeNetUtilisateurServeurDonnees, IdentServeurDonnees))

class TXiUtilisateurServeurDonnees_Base : public TXiClientServeur<TypeUtilisateurServeurDonnees>
{
public:
  explicit TXiUtilisateurServeurDonnees_Base(TXiServeurDonnees* AServeurs);
  void DeclarerReferencements(std::int32_t APosition) override;

  bool LireUtilisateurServeurDonnees(std::uint32_t ANumero, TypeUtilisateurServeurDonnees& ALigne) const
  {
    return Lire(ANumero, ALigne);
  }
  // 0 when no account has that GUID.
  std::uint32_t NumeroDepuisIdentifiant(const TGUID& AIdentifiant);
  // The accounts of one data server, in ascending number.
  std::vector<std::uint32_t> NumerosDuServeur(std::uint32_t ANumeroServeurDonnees);
  TXiServeurDonnees* ServeursDonnees() const { return FServeurs; }

private:
  // Not owned: it is given at construction and never deleted here. The net conversions reach it
  // through ServeursDonnees(), so it must stay valid as long as they can run.
  TXiServeurDonnees* FServeurs;
  // Both index pointers are set once by the constructor, from indexes created through the base
  // class.
  TIndexComparaison<TypeUtilisateurServeurDonnees>* FIndexIdentifiant;
  TIndexComparaison<TypeUtilisateurServeurDonnees>* FIndexServeur;
};

// Adds nothing but the inherited constructors. The instantiator asks the base for the table under
// this type.
class TXiUtilisateurServeurDonnees : public TXiUtilisateurServeurDonnees_Base
{
public:
  using TXiUtilisateurServeurDonnees_Base::TXiUtilisateurServeurDonnees_Base;
};

class TNetUtilisateurServeurDonnees
    : public TNetXiBaseUtilisateursType<TypeUtilisateurServeurDonnees, TypeNetUtilisateurServeurDonnees>
{
public:
  TNetUtilisateurServeurDonnees(TNetBase* ANetBase, TXiUtilisateurServeurDonnees* ATable, std::string ANom,
                                std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);

protected:
  // Assigns all four fields of AArticle, so none of its earlier content survives. The unnamed
  // argument has no effect.
  TRef<IResultat> LireArticleNet(const TypeNetUtilisateurServeurDonnees& ANet, TypeUtilisateurServeurDonnees& AArticle,
                                 std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeUtilisateurServeurDonnees& AArticle, TypeNetUtilisateurServeurDonnees& ANet,
                                   std::int32_t, std::uint32_t) override;

private:
  // The same table the parent class receives, kept under its concrete type so that
  // ServeursDonnees() can be called. It may be null.
  TXiUtilisateurServeurDonnees* FUtilisateurs;
};

struct TInstanciateurUtilisateurServeurDonnees
{
  // Fills in a description whose function creates the net object, then leaves the rest to
  // InstancierNetTable; the table is looked up only when that function runs.
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
