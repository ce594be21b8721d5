// The user base's tables whose rows and stored layouts are not held by the relay
// yet: each keeps its rows in memory with their Ident (the shape its later layout
// extends), so the base has its full set of tables in their order. Groups and user
// assignments carry the fields the initial rows look at.
#pragma once

#include <cstdint>
#include <string>

#include "framework/database/net/XiCS.h"

// Origin of a group's creation; the administration group is OCGU_Admin.
KV_ENUM(TypeOrigineCreationGroupeUtilisateurs, std::uint8_t, OCGU_Aucune, OCGU_Admin)
// Rights a group gives on a data server.
KV_ENUM(TypeAutorisationsGroupe, std::uint8_t, GA_Aucune, GA_Admin)

struct TypeGroupeUtilisateurs
{
  std::uint32_t Ident = 0;
  std::string Nom;
  TypeOrigineCreationGroupeUtilisateurs OrigineCreation = OCGU_Aucune;
  TypeAutorisationsGroupe Autorisations = GA_Aucune;
};
KV_RECORD(TypeGroupeUtilisateurs, KV_CHAMP(TypeGroupeUtilisateurs, Ident), KV_CHAMP(TypeGroupeUtilisateurs, Nom),
          KV_CHAMP(TypeGroupeUtilisateurs, OrigineCreation), KV_CHAMP(TypeGroupeUtilisateurs, Autorisations))

struct TypeAffectationUtilisateur
{
  std::uint32_t Ident = 0;
  std::uint32_t NumeroGroupe = 0;
  std::uint32_t NumeroServeurDonnees = 0;
  std::uint32_t NumeroUtilisateur = 0;
};
KV_RECORD(TypeAffectationUtilisateur, KV_CHAMP(TypeAffectationUtilisateur, Ident),
          KV_CHAMP(TypeAffectationUtilisateur, NumeroGroupe), KV_CHAMP(TypeAffectationUtilisateur, NumeroServeurDonnees),
          KV_CHAMP(TypeAffectationUtilisateur, NumeroUtilisateur))

class TXiGroupeUtilisateurs : public TXiClientServeur<TypeGroupeUtilisateurs>
{
public:
  explicit TXiGroupeUtilisateurs(std::uint8_t AOptionsGroupes);
  std::uint8_t OptionsGroupes() const { return FOptionsGroupes; }
  // The first group of that origin, in number order; 0 when none.
  std::uint32_t PremierGroupeDOrigine(TypeOrigineCreationGroupeUtilisateurs AOrigine) const;
  // The groups with those rights, in the order of the rights' key.
  std::vector<std::uint32_t> GroupesAvecAutorisations(TypeAutorisationsGroupe AAutorisations);

private:
  std::uint8_t FOptionsGroupes;
  TIndexComparaison<TypeGroupeUtilisateurs>* FIndexAutorisations;
};

class TXiAffectationUtilisateur : public TXiClientServeur<TypeAffectationUtilisateur>
{
public:
  TXiAffectationUtilisateur() = default;
  // The assignment of that user on that data server; 0 when none.
  std::uint32_t AffectationSurServeur(std::uint32_t ANumeroUtilisateur, std::uint32_t ANumeroServeurDonnees) const;
};

// A table whose rows hold only their Ident here.
struct TypeArticleIdentUTI
{
  std::uint32_t Ident = 0;
};
KV_RECORD(TypeArticleIdentUTI, KV_CHAMP(TypeArticleIdentUTI, Ident))

#define KV_TABLE_IDENT_UTI(NOM)                            \
  class NOM : public TXiClientServeur<TypeArticleIdentUTI> \
  {                                                        \
  };

KV_TABLE_IDENT_UTI(TXiCompteExpediteur)
KV_TABLE_IDENT_UTI(TXiFamilleBU)
KV_TABLE_IDENT_UTI(TXiNotificationApplicative)
KV_TABLE_IDENT_UTI(TXiSousFamilleBU)
KV_TABLE_IDENT_UTI(TXiUtilisateurServeurDonnees)
KV_TABLE_IDENT_UTI(TXiCibleNotificationApplicative)
KV_TABLE_IDENT_UTI(TXiContexteNotificationApplicative)
KV_TABLE_IDENT_UTI(TXiInformationsExpediteur)
KV_TABLE_IDENT_UTI(TXiModeleAffectationUtilisateur)
KV_TABLE_IDENT_UTI(TXiRelationFamilleBU)
KV_TABLE_IDENT_UTI(TXiSourceConnexionConnue)
#undef KV_TABLE_IDENT_UTI
