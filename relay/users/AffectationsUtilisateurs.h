// User assignments: in which group a user works on a data server, which is what gives
// him his rights there; assignment models say the same for a data-server model. Their
// stored layouts name the user before the group.
#pragma once

#include <cstdint>

#include "relay/users/NetXiBaseUtilisateurs.h"

class TXiGroupeUtilisateurs;
class TXiServeurDonnees;
class TXiModeleServeurDonnees;
class TXiUtilisateur;

// An assignment as held in memory. The three Numero fields are row numbers in other tables, valid
// for the loaded base, whereas the stored form refers to the same rows by Ident.
struct TypeAffectationUtilisateur
{
  // The row's own stored identity, copied unchanged in both directions; it is not the number by
  // which Ligne or LireAffectationUtilisateur finds the row.
  std::uint32_t Ident = 0;
  std::uint32_t NumeroServeurDonnees = 0;
  std::uint32_t NumeroGroupeUtilisateurs = 0;
  std::uint32_t NumeroUtilisateur = 0;
  // Starts false in a bare struct, but Defaut and the stored-row readers set it to true.
  bool Synchronise = false;
};
// Lists the members by name, in the order of the struct. A member added above has to be added here
// as well to be part of the described record.
KV_RECORD(TypeAffectationUtilisateur, KV_CHAMP(TypeAffectationUtilisateur, Ident),
          KV_CHAMP(TypeAffectationUtilisateur, NumeroServeurDonnees), KV_CHAMP(TypeAffectationUtilisateur, NumeroGroupeUtilisateurs),
          KV_CHAMP(TypeAffectationUtilisateur, NumeroUtilisateur), KV_CHAMP(TypeAffectationUtilisateur, Synchronise))

struct TypeModeleAffectationUtilisateur
{
  // Same roles as in an assignment, except that the second field numbers a data-server model.
  std::uint32_t Ident = 0;
  std::uint32_t NumeroModeleServeurDonnees = 0;
  std::uint32_t NumeroGroupeUtilisateurs = 0;
  std::uint32_t NumeroUtilisateur = 0;
  bool Synchronise = false;
};
KV_RECORD(TypeModeleAffectationUtilisateur, KV_CHAMP(TypeModeleAffectationUtilisateur, Ident),
          KV_CHAMP(TypeModeleAffectationUtilisateur, NumeroModeleServeurDonnees),
          KV_CHAMP(TypeModeleAffectationUtilisateur, NumeroGroupeUtilisateurs),
          KV_CHAMP(TypeModeleAffectationUtilisateur, NumeroUtilisateur), KV_CHAMP(TypeModeleAffectationUtilisateur, Synchronise))

struct TypeNetAffectationUtilisateur
{
  // Stored form of an assignment. It has no Synchronise field, which is why the reader supplies
  // that value itself.
  std::uint32_t Ident = 0;
  std::uint32_t IdentServeurDonnees = 0;
  std::uint32_t IdentUtilisateur = 0;
  std::uint32_t IdentGroupeUtilisateurs = 0;
};
// The user comes before the group, the opposite of the in-memory struct. Conversions go field by
// field, so the two orders need not agree, but a copy of raw memory between them would swap user
// and group.
KV_RECORD(TypeNetAffectationUtilisateur, KV_CHAMP(TypeNetAffectationUtilisateur, Ident),
          KV_CHAMP(TypeNetAffectationUtilisateur, IdentServeurDonnees), KV_CHAMP(TypeNetAffectationUtilisateur, IdentUtilisateur),
          KV_CHAMP(TypeNetAffectationUtilisateur, IdentGroupeUtilisateurs))

// IdentServeurDonnees holds the Ident of a server profile of the old file.
struct TypeNetAffectationUtilisateurAvant_4_0_0
{
  // The same four fields as the current stored form. Keeping a separate type stops a row with a
  // profile Ident from reaching the current reader without being translated.
  std::uint32_t Ident = 0;
  std::uint32_t IdentServeurDonnees = 0;
  std::uint32_t IdentUtilisateur = 0;
  std::uint32_t IdentGroupeUtilisateurs = 0;
};
KV_RECORD(TypeNetAffectationUtilisateurAvant_4_0_0, KV_CHAMP(TypeNetAffectationUtilisateurAvant_4_0_0, Ident),
          KV_CHAMP(TypeNetAffectationUtilisateurAvant_4_0_0, IdentServeurDonnees),
          KV_CHAMP(TypeNetAffectationUtilisateurAvant_4_0_0, IdentUtilisateur),
          KV_CHAMP(TypeNetAffectationUtilisateurAvant_4_0_0, IdentGroupeUtilisateurs))

struct TypeNetModeleAffectationUtilisateur
{
  // Stored form of a model assignment, with Synchronise kept in the row.
  std::uint32_t Ident = 0;
  std::uint32_t IdentModeleServeurDonnees = 0;
  std::uint32_t IdentGroupeUtilisateurs = 0;
  std::uint32_t IdentUtilisateur = 0;
  bool Synchronise = false;
};
// Here the group comes before the user, the reverse of TypeNetAffectationUtilisateur, so one list
// cannot serve as a template for the other.
KV_RECORD(TypeNetModeleAffectationUtilisateur, KV_CHAMP(TypeNetModeleAffectationUtilisateur, Ident),
          KV_CHAMP(TypeNetModeleAffectationUtilisateur, IdentModeleServeurDonnees),
          KV_CHAMP(TypeNetModeleAffectationUtilisateur, IdentGroupeUtilisateurs),
          KV_CHAMP(TypeNetModeleAffectationUtilisateur, IdentUtilisateur), KV_CHAMP(TypeNetModeleAffectationUtilisateur, Synchronise))

class TXiAffectationUtilisateur_Base : public TXiClientServeur<TypeAffectationUtilisateur>
{
public:
  // The three tables are those the number fields point into. They are kept as plain pointers and
  // not deleted here, so they must outlive this table.
  TXiAffectationUtilisateur_Base(TXiGroupeUtilisateurs* AGroupes, TXiServeurDonnees* AServeurs, TXiUtilisateur* AUtilisateurs);
  // Extends the base declaration with the links to groups, servers and users.
  void DeclarerReferencements(std::int32_t APosition) override;

  // Copies the row out by number; the result tells whether Lire succeeded and must be checked
  // before AAffectation is used.
  bool LireAffectationUtilisateur(std::uint32_t ANumero, TypeAffectationUtilisateur& AAffectation) const
  {
    return Lire(ANumero, AAffectation);
  }
  // The user's assignment on that data server; 0 when none.
  std::uint32_t NumeroAffectation(std::uint32_t ANumeroUtilisateur, std::uint32_t ANumeroServeurDonnees);
  // The initial user administers every data server; anyone else through an
  // administrators' group on that server.
  bool EstAdministrateurServeurDonnees(std::uint32_t ANumeroUtilisateur, std::uint32_t ANumeroServeurDonnees);

  // These accessors exist for the stored-row classes, which need the referenced tables to turn
  // Idents into numbers and back.
  TXiGroupeUtilisateurs* Groupes() const { return FGroupes; }
  TXiServeurDonnees* ServeursDonnees() const { return FServeurs; }
  TXiUtilisateur* Utilisateurs() const { return FUtilisateurs; }

private:
  // May be null: the administrator check then answers false for anyone but the initial user.
  TXiGroupeUtilisateurs* FGroupes;
  TXiServeurDonnees* FServeurs;
  // May be null: the administrator check then skips the initial-user test and relies on the
  // assignment alone.
  TXiUtilisateur* FUtilisateurs;
  // Address of the index that CreerIndex returned by reference. It is set once in the constructor
  // and used for searches by server and user.
  TIndexComparaison<TypeAffectationUtilisateur>* FIndexServeurUtilisateur;
};

// The concrete assignment table. It inherits the constructor and the searches, and adds only the
// initial content of a new row.
class TXiAffectationUtilisateur : public TXiAffectationUtilisateur_Base
{
public:
  using TXiAffectationUtilisateur_Base::TXiAffectationUtilisateur_Base;
  // Clears the row, then marks it as synchronised.
  void Defaut(TypeAffectationUtilisateur& AContenu) override;
};

// The assignments attached to a data-server model. It keeps the same links as the assignment table
// but gives no rights itself: there is no administrator check here.
class TXiModeleAffectationUtilisateur_Base : public TXiClientServeur<TypeModeleAffectationUtilisateur>
{
public:
  TXiModeleAffectationUtilisateur_Base(TXiGroupeUtilisateurs* AGroupes, TXiModeleServeurDonnees* AModeles,
                                       TXiUtilisateur* AUtilisateurs);
  void DeclarerReferencements(std::int32_t APosition) override;
  // Same contract as LireAffectationUtilisateur: test the result before using AModele.
  bool LireModeleAffectationUtilisateur(std::uint32_t ANumero, TypeModeleAffectationUtilisateur& AModele) const
  {
    return Lire(ANumero, AModele);
  }

  // Used by TNetModeleAffectationUtilisateur to translate references in both directions.
  TXiGroupeUtilisateurs* Groupes() const { return FGroupes; }
  TXiModeleServeurDonnees* ModelesServeursDonnees() const { return FModeles; }
  TXiUtilisateur* Utilisateurs() const { return FUtilisateurs; }

private:
  // Not deleted by this class, like the two pointers below; the tables must outlive it.
  TXiGroupeUtilisateurs* FGroupes;
  TXiModeleServeurDonnees* FModeles;
  TXiUtilisateur* FUtilisateurs;
};

// Adds nothing to its base. In particular it does not override Defaut, so it does not force
// Synchronise to true as the assignment table does.
class TXiModeleAffectationUtilisateur : public TXiModeleAffectationUtilisateur_Base
{
public:
  using TXiModeleAffectationUtilisateur_Base::TXiModeleAffectationUtilisateur_Base;
};

// Converts between the current stored layout and the in-memory row, in both directions.
class TNetAffectationUtilisateur : public TNetXiBaseUtilisateursType<TypeAffectationUtilisateur, TypeNetAffectationUtilisateur>
{
public:
  TNetAffectationUtilisateur(TNetBase* ANetBase, TXiAffectationUtilisateur* ATable, std::string ANom,
                             std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);

protected:
  // Returns the result filled by the reference conversions; the unnamed integer is not used.
  TRef<IResultat> LireArticleNet(const TypeNetAffectationUtilisateur& ANet, TypeAffectationUtilisateur& AArticle,
                                 std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeAffectationUtilisateur& AArticle, TypeNetAffectationUtilisateur& ANet, std::int32_t,
                                   std::uint32_t) override;

private:
  // The same table as the one given to the base class, kept under its concrete type. Both
  // conversions dereference it, so it has to be set before rows are read or written.
  TXiAffectationUtilisateur* FAffectations;
};

class TNetAffectationUtilisateurAvant_4_0_0
    : public TNetXiBaseUtilisateursType<TypeAffectationUtilisateur, TypeNetAffectationUtilisateurAvant_4_0_0>
{
public:
  // Key under which the converter from server profile to data server is looked up. It must match
  // the key used to register it, otherwise rows in this layout are given up.
  static constexpr const char* cTranslateur = "ProfilServeurEnServeurDonnees";
  TNetAffectationUtilisateurAvant_4_0_0(TNetBase* ANetBase, TXiAffectationUtilisateur* ATable, std::string ANom,
                                        std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                        TypeInfosArticle AInfosArticle);
  // The base's converters, or those given here (tests read without a base).
  void DefinirConvertisseurs(TDictionnaireConvertisseurs* AConvertisseurs) { FConvertisseurs = AConvertisseurs; }

protected:
  // Without the profile translator the row is given up.
  TRef<IResultat> LireArticleNet(const TypeNetAffectationUtilisateurAvant_4_0_0& ANet, TypeAffectationUtilisateur& AArticle,
                                 std::int32_t) override;

private:
  // Passed on to the shared reading helper, which takes the referenced tables from it.
  TXiAffectationUtilisateur* FAffectations;
  // Null means that the net base's converters are used. The pointer is not owned and must stay
  // valid while rows are being read.
  TDictionnaireConvertisseurs* FConvertisseurs = nullptr;
};

// Stored form of the models. Reading and writing are symmetrical, Synchronise included.
class TNetModeleAffectationUtilisateur
    : public TNetXiBaseUtilisateursType<TypeModeleAffectationUtilisateur, TypeNetModeleAffectationUtilisateur>
{
public:
  TNetModeleAffectationUtilisateur(TNetBase* ANetBase, TXiModeleAffectationUtilisateur* ATable, std::string ANom,
                                   std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                   TypeInfosArticle AInfosArticle);

protected:
  TRef<IResultat> LireArticleNet(const TypeNetModeleAffectationUtilisateur& ANet, TypeModeleAffectationUtilisateur& AArticle,
                                 std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeModeleAffectationUtilisateur& AArticle, TypeNetModeleAffectationUtilisateur& ANet,
                                   std::int32_t, std::uint32_t) override;

private:
  // Gives access to the model, group and user tables during conversion, so it must be set before
  // rows are read or written.
  TXiModeleAffectationUtilisateur* FModeles;
};

// Describes the current reader and one older reader, so that both layouts end up in the same
// in-memory table.
struct TInstanciateurAffectationUtilisateur
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};

// Describes a single reader together with a minimum version.
struct TInstanciateurModeleAffectationUtilisateur
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
