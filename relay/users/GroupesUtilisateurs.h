// Groups of users: what their members may do (authorisation level, which business
// clients they may connect with and with which rights, idle cut), the stored layouts
// of every version, and the two treatments that bring older groups up to date (the
// origin of a group's creation, the groups and accounts French bases gained).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/application/GenreApplication.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/database/net/Convertisseurs.h"
#include "relay/users/GenreClientMetier.h"
#include "relay/users/NetXiBaseUtilisateurs.h"

class TBaseXiUTI;

KV_RESOURCESTRING(Const_BaseUtilisateurs_RS_NomGroupeAssistantsEducation, "Assistants d'éducation")
KV_RESOURCESTRING(Const_BaseUtilisateurs_RS_NomGroupePsyEN, "Psychologues E.N.")
KV_RESOURCESTRING(Const_BaseUtilisateurs_RS_NomUtilisateurAssistantsEducation, "Assistant d'éducation")
KV_RESOURCESTRING(Const_BaseUtilisateurs_RS_NomUtilisateurPsyEN, "Psychologue E.N.")

KV_ENUM(TypeGenreAutorisation, std::uint8_t, GA_Admin, GA_Modif, GA_ModifRestreinte, GA_Consult)
// Indexed by TypeGenreClientMetier.
using TypeConnexionAutoriseeGenreClientMetier = std::array<bool, 2>;
using TypeDroitsGenreClientMetier = std::array<TBytes, 2>;
KV_ENUM(TypeOrigineCreationGroupeUtilisateur, std::uint8_t, OCGU_Utilisateur, OCGU_Admin, OCGU_CPE, OCGU_Surveillant,
        OCGU_Conseiller, OCGU_Encadrement, OCGU_Infirmerie, OCGU_Medecin, OCGU_ConseildeClasse, OCGU_Mairie)

struct TypeGroupeUtilisateurs
{
  std::uint32_t Ident = 0;
  std::string Nom;
  TypeGenreAutorisation Autorisations = GA_Admin;
  TypeConnexionAutoriseeGenreClientMetier ConnexionAutorisee{};
  TypeDroitsGenreClientMetier Droits;
  bool DeconnexionAuto = false;
  std::uint32_t DelaiDeconnexion = 0;
  bool Synchronise = false;  // not stored
  TypeOrigineCreationGroupeUtilisateur OrigineCreation = OCGU_Utilisateur;
};
KV_RECORD(TypeGroupeUtilisateurs, KV_CHAMP(TypeGroupeUtilisateurs, Ident), KV_CHAMP(TypeGroupeUtilisateurs, Nom),
          KV_CHAMP(TypeGroupeUtilisateurs, Autorisations), KV_CHAMP(TypeGroupeUtilisateurs, ConnexionAutorisee),
          KV_CHAMP(TypeGroupeUtilisateurs, Droits), KV_CHAMP(TypeGroupeUtilisateurs, DeconnexionAuto),
          KV_CHAMP(TypeGroupeUtilisateurs, DelaiDeconnexion), KV_CHAMP(TypeGroupeUtilisateurs, Synchronise),
          KV_CHAMP(TypeGroupeUtilisateurs, OrigineCreation))

// --- Stored rows, newest first.

struct TypeNetGroupeUtilisateurs
{
  std::uint32_t Ident = 0;
  std::string Nom;
  std::uint32_t Autorisations = 0;
  TypeConnexionAutoriseeGenreClientMetier ConnexionAutorisee{};
  TBytes DroitsORB;  // the rights per client kind, GCM_ORB first
  TBytes DroitsVIESCOLAIRE;
  bool DeconnexionAuto = false;
  std::uint32_t DelaiDeconnexion = 0;
  TypeOrigineCreationGroupeUtilisateur OrigineCreation = OCGU_Utilisateur;
};
KV_RECORD(TypeNetGroupeUtilisateurs, KV_CHAMP(TypeNetGroupeUtilisateurs, Ident), KV_CHAMP(TypeNetGroupeUtilisateurs, Nom),
          KV_CHAMP(TypeNetGroupeUtilisateurs, Autorisations), KV_CHAMP(TypeNetGroupeUtilisateurs, ConnexionAutorisee),
          KV_CHAMP(TypeNetGroupeUtilisateurs, DroitsORB),
          KV_CHAMP(TypeNetGroupeUtilisateurs, DroitsVIESCOLAIRE), KV_CHAMP(TypeNetGroupeUtilisateurs, DeconnexionAuto),
          KV_CHAMP(TypeNetGroupeUtilisateurs, DelaiDeconnexion), KV_CHAMP(TypeNetGroupeUtilisateurs, OrigineCreation))

struct TypeNetGroupeUtilisateursAvant_8_0_4
{
  std::uint32_t Ident = 0;
  std::string Nom;
  std::uint32_t Autorisations = 0;
  TypeConnexionAutoriseeGenreClientMetier ConnexionAutorisee{};
  TBytes DroitsORB;  // the rights per client kind, GCM_ORB first
  TBytes DroitsVIESCOLAIRE;
  bool DeconnexionAuto = false;
  std::uint32_t DelaiDeconnexion = 0;
  std::uint32_t IdentO365 = 0;
  TypeOrigineCreationGroupeUtilisateur OrigineCreation = OCGU_Utilisateur;
};
KV_RECORD(TypeNetGroupeUtilisateursAvant_8_0_4, KV_CHAMP(TypeNetGroupeUtilisateursAvant_8_0_4, Ident),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_8_0_4, Nom), KV_CHAMP(TypeNetGroupeUtilisateursAvant_8_0_4, Autorisations),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_8_0_4, ConnexionAutorisee),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_8_0_4, DroitsORB),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_8_0_4, DroitsVIESCOLAIRE), KV_CHAMP(TypeNetGroupeUtilisateursAvant_8_0_4, DeconnexionAuto),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_8_0_4, DelaiDeconnexion),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_8_0_4, IdentO365),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_8_0_4, OrigineCreation))

struct TypeNetGroupeUtilisateursAvant_4_0_2
{
  std::uint32_t Ident = 0;
  std::string Nom;
  std::uint32_t Autorisations = 0;
  TypeConnexionAutoriseeGenreClientMetier ConnexionAutorisee{};
  TBytes DroitsORB;  // the rights per client kind, GCM_ORB first
  TBytes DroitsVIESCOLAIRE;
  bool DeconnexionAuto = false;
  std::uint32_t DelaiDeconnexion = 0;
  std::uint32_t IdentLiveEdu = 0;
};
KV_RECORD(TypeNetGroupeUtilisateursAvant_4_0_2, KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_2, Ident),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_2, Nom), KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_2, Autorisations),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_2, ConnexionAutorisee),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_2, DroitsORB),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_2, DroitsVIESCOLAIRE), KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_2, DeconnexionAuto),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_2, DelaiDeconnexion),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_2, IdentLiveEdu))

struct TypeNetGroupeUtilisateursAvant_4_0_0
{
  std::uint32_t Ident = 0;
  std::string Nom;
  std::uint32_t Autorisations = 0;
  TBytes Droits;
  bool DeconnexionAuto = false;
  std::uint32_t DelaiDeconnexion = 0;
  std::uint32_t IdentLiveEdu = 0;
  TBytes DroitsORB;
};
KV_RECORD(TypeNetGroupeUtilisateursAvant_4_0_0, KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_0, Ident),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_0, Nom), KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_0, Autorisations),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_0, Droits), KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_0, DeconnexionAuto),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_0, DelaiDeconnexion),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_0, IdentLiveEdu), KV_CHAMP(TypeNetGroupeUtilisateursAvant_4_0_0, DroitsORB))

struct TypeNetGroupeUtilisateursAvant_3_0_2
{
  std::uint32_t Ident = 0;
  std::string Nom;
  std::uint32_t Autorisations = 0;
  TBytes Droits;
  bool DeconnexionAuto = false;
  std::uint32_t DelaiDeconnexion = 0;
  std::uint32_t IdentLiveEdu = 0;
};
KV_RECORD(TypeNetGroupeUtilisateursAvant_3_0_2, KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_2, Ident),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_2, Nom), KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_2, Autorisations),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_2, Droits), KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_2, DeconnexionAuto),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_2, DelaiDeconnexion),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_2, IdentLiveEdu))

struct TypeNetGroupeUtilisateursAvant_3_0_1
{
  std::uint32_t Ident = 0;
  std::string Nom;
  std::uint32_t Autorisations = 0;
  TBytes Droits;
  bool DeconnexionAuto = false;
  std::uint32_t DelaiDeconnexion = 0;
};
KV_RECORD(TypeNetGroupeUtilisateursAvant_3_0_1, KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_1, Ident),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_1, Nom), KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_1, Autorisations),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_1, Droits), KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_1, DeconnexionAuto),
          KV_CHAMP(TypeNetGroupeUtilisateursAvant_3_0_1, DelaiDeconnexion))

// --- Tables.

class TXiGroupeUtilisateurs_Base : public TXiClientServeur<TypeGroupeUtilisateurs>
{
public:
  TXiGroupeUtilisateurs_Base();
  // Per row: how the origin index holds it.
  virtual TypeModeIndexation ModeIndexOrigineCreation(const TypeGroupeUtilisateurs& AGroupe) const = 0;

  bool LireGroupeUtilisateurs(std::uint32_t ANumero, TypeGroupeUtilisateurs& AGroupe) const { return Lire(ANumero, AGroupe); }
  // Raises EExceptionArticleInexistant for a number that names no group.
  TypeGroupeUtilisateurs GroupeUtilisateurs(std::uint32_t ANumero) const;
  // The group created for that origin; 0 when none, always 0 for OCGU_Utilisateur.
  std::uint32_t NumeroDepuisOrigineCreation(TypeOrigineCreationGroupeUtilisateur AOrigine);
  // The groups of that level, in the order of their names.
  std::vector<std::uint32_t> ListeNumerosParAutorisation(TypeGenreAutorisation AAutorisation);

private:
  TIndexComparaison<TypeGroupeUtilisateurs>* FIndexNom;
  TIndexComparaison<TypeGroupeUtilisateurs>* FIndexAutorisations;
  TIndexComparaison<TypeGroupeUtilisateurs>* FIndexOrigine;
};

class TXiGroupeUtilisateurs : public TXiGroupeUtilisateurs_Base
{
public:
  explicit TXiGroupeUtilisateurs(std::uint8_t AOptionsGroupes);
  // Bit 0 set (the relay): a group of an older file keeps the administration origin.
  std::uint8_t OptionsGroupes() const { return FOptionsGroupes; }
  // One group per origin other than the users' own.
  TypeModeIndexation ModeIndexOrigineCreation(const TypeGroupeUtilisateurs& AGroupe) const override;
  // Both refuse the protected numbers.
  bool AutoriseNumero1(std::uint32_t ANumero) override;
  bool AutoriseNumero2(std::uint32_t ANumero) override;
  void Defaut(TypeGroupeUtilisateurs& AContenu) override;
  const std::set<std::uint32_t>& NumerosProteges() const { return FNumerosProteges; }

private:
  std::uint8_t FOptionsGroupes;
  std::set<std::uint32_t> FNumerosProteges;
};

// The origin of a group read from a file that did not hold it: the administration
// groups, and for the served product in France or Italy the groups named as the
// program used to create them.
TypeOrigineCreationGroupeUtilisateur OrigineCreationDepuisNom(TypeProduitKovalin AProduit, TypePaysDistribution APays,
                                                              const TypeGroupeUtilisateurs& AGroupe);

// --- Read conversions.

// What a group's read conversion asks of the base being read.
struct TInfosLectureGroupes
{
  TypeProduitKovalin ProduitEcrivain = PKV_NONASSIGNE;  // recorded in the file's header
  TypeVersion VersionFichier;
  TypeVersion VersionCourante;  // the version this program writes
  TypeProduitKovalin ProduitProgramme = PKV_NONASSIGNE;
  TypePaysDistribution PaysProgramme = FRANCE;
};

// The base's converter of group rights: the rights of a group of an older file, and
// the administrators' groups.
class IConvertisseurDroitsGroupe : public virtual IInterface
{
public:
  KV_INTERFACE("{3E0B8A52-91C4-4D7F-A6E3-5C2F18D94B07}")
  virtual void ConvertirDroits(TypeGroupeUtilisateurs& AGroupe, const TypeVersion& AVersionFichier) = 0;
  virtual void TraiterGroupeAdministrateur(TypeGroupeUtilisateurs& AGroupe) = 0;
};

// Armed by a read conversion: the group just read loses the administration origin.
class TActionModificationOrigineCreationGroupeAdministration : public TActionPostLectureArticle
{
  KV_CLASSE(TActionModificationOrigineCreationGroupeAdministration, TActionPostLectureArticle)
  TActionModificationOrigineCreationGroupeAdministration(TBaseXi* ABaseXi, TXiGroupeUtilisateurs* AGroupes)
      : TActionPostLectureArticle(ABaseXi), FXiGroupeUtilisateur(AGroupes)
  {
  }
  // Raises EExceptionArticleInexistant for a number that names no group.
  TRef<IResultat> Executer(std::uint32_t ANumeroArticle) override;

private:
  TXiGroupeUtilisateurs* FXiGroupeUtilisateur;
};

// What every stored layout of a group shares on reading.
class TLectureGroupesUtilisateurs
{
public:
  virtual ~TLectureGroupesUtilisateurs() = default;
  // Tests read without a base: the base's answers are given here instead.
  void DefinirInfosLecture(const TInfosLectureGroupes& AInfos) { FInfos = AInfos; }
  void DefinirConvertisseurDroits(TRef<IConvertisseurDroitsGroupe> AConvertisseur) { FConvertisseurDroits = std::move(AConvertisseur); }
  // Owned by the net table; each read conversion arms it.
  virtual void DefinirActionOrigineAdministration(std::unique_ptr<TActionModificationOrigineCreationGroupeAdministration> AAction) = 0;
  TActionModificationOrigineCreationGroupeAdministration* ActionOrigineAdministration() const { return FAction; }

protected:
  std::optional<TInfosLectureGroupes> InfosLecture(TNetBase* ANetBase) const;
  // After every read conversion.
  void TerminerLecture(TypeGroupeUtilisateurs& AGroupe, TNetBase* ANetBase);
  TActionModificationOrigineCreationGroupeAdministration* FAction = nullptr;

private:
  std::optional<TInfosLectureGroupes> FInfos;
  TRef<IConvertisseurDroitsGroupe> FConvertisseurDroits;
};

template <class TNet>
class TNetGroupeUtilisateursType : public TNetXiBaseUtilisateursType<TypeGroupeUtilisateurs, TNet>, public TLectureGroupesUtilisateurs
{
  using Parent = TNetXiBaseUtilisateursType<TypeGroupeUtilisateurs, TNet>;

public:
  using Parent::Parent;
  void DefinirActionOrigineAdministration(std::unique_ptr<TActionModificationOrigineCreationGroupeAdministration> AAction) override
  {
    FAction = AAction.get();
    this->AjouterActionPostLecture(std::move(AAction));
  }

protected:
  TInfosLectureGroupes Infos() const { return InfosLecture(this->NetBase()).value_or(TInfosLectureGroupes{}); }
  void Terminer(TypeGroupeUtilisateurs& AGroupe) { TerminerLecture(AGroupe, this->NetBase()); }
};

#define KV_NET_GROUPE_UTILISATEURS(CLASSE, NET, ECRIT)                                                                \
  class CLASSE : public TNetGroupeUtilisateursType<NET>                                                              \
  {                                                                                                                  \
  public:                                                                                                            \
    using TNetGroupeUtilisateursType<NET>::TNetGroupeUtilisateursType;                                               \
                                                                                                                     \
  protected:                                                                                                         \
    TRef<IResultat> LireArticleNet(const NET& ANet, TypeGroupeUtilisateurs& AArticle, std::int32_t) override;        \
    ECRIT                                                                                                            \
  };

KV_NET_GROUPE_UTILISATEURS(TNetGroupeUtilisateurs, TypeNetGroupeUtilisateurs,
                           TRef<IResultat> EcrireArticleNet(const TypeGroupeUtilisateurs& AArticle,
                                                            TypeNetGroupeUtilisateurs& ANet, std::int32_t,
                                                            std::uint32_t) override;)
KV_NET_GROUPE_UTILISATEURS(TNetGroupeUtilisateursAvant_8_0_4, TypeNetGroupeUtilisateursAvant_8_0_4, )
KV_NET_GROUPE_UTILISATEURS(TNetGroupeUtilisateursAvant_4_0_2, TypeNetGroupeUtilisateursAvant_4_0_2, )
KV_NET_GROUPE_UTILISATEURS(TNetGroupeUtilisateursAvant_4_0_0, TypeNetGroupeUtilisateursAvant_4_0_0, )
KV_NET_GROUPE_UTILISATEURS(TNetGroupeUtilisateursAvant_3_0_2, TypeNetGroupeUtilisateursAvant_3_0_2, )
KV_NET_GROUPE_UTILISATEURS(TNetGroupeUtilisateursAvant_3_0_1, TypeNetGroupeUtilisateursAvant_3_0_1, )
#undef KV_NET_GROUPE_UTILISATEURS

// Run once after an older French base is read: the assistants' and psychologists'
// groups get their names of today, and each gets its account.
class TConvertisseurGroupeUtilisateurAvant6_0_0_0 : public TObjetInterfacable, public virtual IConvertisseurPostLecture
{
  KV_CLASSE(TConvertisseurGroupeUtilisateurAvant6_0_0_0, TObjetInterfacable)
  KV_INTERFACES(IConvertisseurPostLecture)
  explicit TConvertisseurGroupeUtilisateurAvant6_0_0_0(TBaseXiUTI* ABaseXi) : TObjetInterfacable(true), FBaseXi(ABaseXi) {}
  TRef<IResultat> Convertir() override;

  static constexpr const char* cNom = "TConvertisseurGroupeUtilisateurAvant6_0_0_0";

private:
  TBaseXiUTI* FBaseXi;
};

// Whether a group's name is one of the assistants' / psychologists' of older bases.
bool EstNomGroupeAssistantsEducation(const std::string& ANom);
bool EstNomGroupePsychologues(const std::string& ANom);

struct TInstanciateurGroupeUtilisateurs
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
