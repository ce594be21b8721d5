// The users table of the user base: the accounts that may log into the relay and
// administer it, with their login secret, names, address and the countries, regions
// and towns they point to (the login index ignores case and accents); its visual
// requests and requests, and the codec of today's stored layout.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "framework/database/net/NetChaineChiffree.h"
#include "framework/database/net/RequetesXi.h"
#include "framework/transport/Type_Telephone.h"
#include "relay/security/SecretAuthentification.h"
#include "relay/users/Geographie.h"

// Forward declarations are enough for these three, since TRequetesUtilisateur only stores pointers
// to them; a source file that calls their methods has to include their own headers.
class TXiGroupeUtilisateurs;
class TXiAffectationUtilisateur;
class TXiServeurDonnees;

// A user holds a set of these, so functions add up instead of excluding one another: the old
// super-administrator genre, for instance, is converted into four of them at once. FU_Supprime and
// FU_SPRHistorique also serve as marks by which TConvertisseurUtilisateurAvant8_0_9_0 finds the
// users to remove.
KV_ENUM(TypeFonctionUtilisateur, std::uint8_t, FU_UtilisateurBase, FU_AdministrateurReseau, FU_AdminBasePotentiel, FU_Enseignant,
        FU_Directeur, FU_Supprime, FU_SuperAdministrateur, FU_SPRHistorique)
using TypeFonctionsUtilisateur = TEnsemble<TypeFonctionUtilisateur>;
// Kept apart from the functions, so an account can keep its functions while a characteristic
// restricts it.
KV_ENUM(TypeCaracteristiqueUtilisateur, std::uint8_t, CU_ConnexionInterdite)
using TypeCaracteristiquesUtilisateur = TEnsemble<TypeCaracteristiqueUtilisateur>;

// Both parts of a telephone are enciphered texts, so they need a cipher to be read, like the
// address lines.
KV_RECORD(TypeTelephoneChiffre, KV_CHAMP(TypeTelephoneChiffre, FIndicatif), KV_CHAMP(TypeTelephoneChiffre, FNumero))

struct TypeUtilisateur
{
  // The stored identity of the user, not its number in the table: the methods below take the table
  // number as ANumero, and Ident only comes from the record.
  std::uint32_t Ident = 0;
  TypeFonctionsUtilisateur FonctionsUtilisateur;
  TypeCaracteristiquesUtilisateur CaracteristiquesUtilisateur;
  std::string Civilite;
  std::string Nom;
  std::string Prenom;
  TypeSecretAuthentification SecretAuthentification;
  // In-memory form of the double authentication settings. The stored row holds another type, which
  // the readers turn into this one with Deserialiser and a cipher.
  TypeGestionDoubleAuthentification GestionDoubleAuthentification;
  TypeChaineChiffree Adresse1;
  TypeChaineChiffree Adresse2;
  TypeChaineChiffree Adresse3;
  TypeChaineChiffree Adresse4;
  TypeChaineChiffree CodePostal;
  // Town, region and country are table numbers here, while the stored row has Idents under the
  // same field names. Copying one struct's value straight into the other compiles, as both are
  // 32-bit integers, but would point to the wrong place; NumeroDepuisIdent does the conversion on
  // reading.
  std::uint32_t NumeroVille = 0;
  std::uint32_t NumeroRegion = 0;
  std::uint32_t NumeroPays = 0;
  TypeChaineChiffree Email;
  TypeTelephoneChiffre TelephoneFixe;
  TypeTelephoneChiffre TelephonePortable;
  bool AutorisationAccesConsoleHebergement = false;
  TypeMotDePasseChiffre MotDePasseTelechargementCertificat;
  TDateTime DateGenerationMotDePasseTelechargementCertificat;
  // Has no counterpart in TypeNetUtilisateur, so it is not part of the stored row and the reader
  // has to give it a value; the readers of the older layouts set it to true.
  bool Synchronise = false;
};
// Names the fields in the order of their declaration, Synchronise included. A field added to the
// struct is not known to the record description until it is listed here too.
KV_RECORD(TypeUtilisateur, KV_CHAMP(TypeUtilisateur, Ident), KV_CHAMP(TypeUtilisateur, FonctionsUtilisateur),
          KV_CHAMP(TypeUtilisateur, CaracteristiquesUtilisateur), KV_CHAMP(TypeUtilisateur, Civilite),
          KV_CHAMP(TypeUtilisateur, Nom), KV_CHAMP(TypeUtilisateur, Prenom), KV_CHAMP(TypeUtilisateur, SecretAuthentification),
          KV_CHAMP(TypeUtilisateur, GestionDoubleAuthentification), KV_CHAMP(TypeUtilisateur, Adresse1),
          KV_CHAMP(TypeUtilisateur, Adresse2), KV_CHAMP(TypeUtilisateur, Adresse3), KV_CHAMP(TypeUtilisateur, Adresse4),
          KV_CHAMP(TypeUtilisateur, CodePostal), KV_CHAMP(TypeUtilisateur, NumeroVille), KV_CHAMP(TypeUtilisateur, NumeroRegion),
          KV_CHAMP(TypeUtilisateur, NumeroPays), KV_CHAMP(TypeUtilisateur, Email), KV_CHAMP(TypeUtilisateur, TelephoneFixe),
          KV_CHAMP(TypeUtilisateur, TelephonePortable), KV_CHAMP(TypeUtilisateur, AutorisationAccesConsoleHebergement),
          KV_CHAMP(TypeUtilisateur, MotDePasseTelechargementCertificat),
          KV_CHAMP(TypeUtilisateur, DateGenerationMotDePasseTelechargementCertificat), KV_CHAMP(TypeUtilisateur, Synchronise))

// Today's stored row: references by Ident, enciphered texts as stored bytes.
struct TypeNetUtilisateur
{
  // Same field order as TypeUtilisateur, without Synchronise. Fields whose type differs between
  // the two structs need a conversion with a cipher; the texts in clear, the secret, the flags and
  // the date have the same type on both sides.
  std::uint32_t Ident = 0;
  TypeFonctionsUtilisateur FonctionsUtilisateur;
  TypeCaracteristiquesUtilisateur CaracteristiquesUtilisateur;
  std::string Civilite;
  std::string Nom;
  std::string Prenom;
  TypeSecretAuthentification SecretAuthentification;
  TypeNetGestionDoubleAuthentification GestionDoubleAuthentification;
  TypeNetChaineChiffree Adresse1;
  TypeNetChaineChiffree Adresse2;
  TypeNetChaineChiffree Adresse3;
  TypeNetChaineChiffree Adresse4;
  TypeNetChaineChiffree CodePostal;
  // Idents of the town, region and country, which stay valid in storage whatever number the target
  // has in its table once loaded.
  std::uint32_t NumeroVille = 0;
  std::uint32_t NumeroRegion = 0;
  std::uint32_t NumeroPays = 0;
  TypeNetChaineChiffree Email;
  TypeNetTelephoneChiffre TelephoneFixe;
  TypeNetTelephoneChiffre TelephonePortable;
  bool AutorisationAccesConsoleHebergement = false;
  TypeMotDePasseChiffre MotDePasseTelechargementCertificat;
  TDateTime DateGenerationMotDePasseTelechargementCertificat;
};
// Describes today's stored row. An old file is read through its own struct in
// UtilisateursAnciens.h, so a change of today's row must leave those structs as they are.
KV_RECORD(TypeNetUtilisateur, KV_CHAMP(TypeNetUtilisateur, Ident), KV_CHAMP(TypeNetUtilisateur, FonctionsUtilisateur),
          KV_CHAMP(TypeNetUtilisateur, CaracteristiquesUtilisateur), KV_CHAMP(TypeNetUtilisateur, Civilite),
          KV_CHAMP(TypeNetUtilisateur, Nom), KV_CHAMP(TypeNetUtilisateur, Prenom),
          KV_CHAMP(TypeNetUtilisateur, SecretAuthentification), KV_CHAMP(TypeNetUtilisateur, GestionDoubleAuthentification),
          KV_CHAMP(TypeNetUtilisateur, Adresse1), KV_CHAMP(TypeNetUtilisateur, Adresse2), KV_CHAMP(TypeNetUtilisateur, Adresse3),
          KV_CHAMP(TypeNetUtilisateur, Adresse4), KV_CHAMP(TypeNetUtilisateur, CodePostal),
          KV_CHAMP(TypeNetUtilisateur, NumeroVille), KV_CHAMP(TypeNetUtilisateur, NumeroRegion),
          KV_CHAMP(TypeNetUtilisateur, NumeroPays), KV_CHAMP(TypeNetUtilisateur, Email),
          KV_CHAMP(TypeNetUtilisateur, TelephoneFixe), KV_CHAMP(TypeNetUtilisateur, TelephonePortable),
          KV_CHAMP(TypeNetUtilisateur, AutorisationAccesConsoleHebergement),
          KV_CHAMP(TypeNetUtilisateur, MotDePasseTelechargementCertificat),
          KV_CHAMP(TypeNetUtilisateur, DateGenerationMotDePasseTelechargementCertificat))

class TXiUtilisateur_Base : public TXiClientServeur<TypeUtilisateur>
{
public:
  // The three tables are received as raw pointers and the class declares no destructor that would
  // free them, so they must outlive this table.
  TXiUtilisateur_Base(TXiPaysBU* APays, TXiRegionBU* ARegions, TXiVilleBU* AVilles);
  void DeclarerReferencements(std::int32_t APosition) override;

  // Reports the outcome as a boolean, for callers that expect a number may name no user;
  // Utilisateur raises instead.
  bool LireUtilisateur(std::uint32_t ANumero, TypeUtilisateur& AUtilisateur) const { return Lire(ANumero, AUtilisateur); }
  // Raises EExceptionArticleInexistant for a number that names no user.
  TypeUtilisateur Utilisateur(std::uint32_t ANumero) const;
  std::uint32_t NumeroDepuisNomPrenom(const std::string& ANom, const std::string& APrenom);
  // Takes the login in its enciphered type; the variant below takes plain text. Both are
  // non-const, unlike the getters that go by number.
  std::uint32_t NumeroDepuisLogin(const TypeLoginChiffre& ALogin);
  std::uint32_t NumeroDepuisLoginEnClair(const std::string& ALogin);
  TypeLoginChiffre GetLogin(std::uint32_t ANumero) const;
  TypeMotDePasseChiffre GetEmpreinteMotDePasse(std::uint32_t ANumero) const;
  // The person-name formatter's text, or the deciphered login when Nom is empty.
  std::string GetLibelle(std::uint32_t ANumero, std::uint8_t AFormat);
  std::string GetEmail(std::uint32_t ANumero);
  bool EstAdminPotentiel(std::uint32_t ANumero) const;
  // Works on a record already in hand, without a further read of the table. TRequetesUtilisateur
  // offers the same question by number.
  static bool EstSuperAdministrateur(const TypeUtilisateur& AUtilisateur);
  static bool EstConnexionInterdite(const TypeUtilisateur& AUtilisateur);
  // Returns a table number, and 0 is what the conversion of old bases takes to mean that no user
  // has the function. Only one user comes back, even if several have it.
  std::uint32_t PremierUtilisateurAvecFonction(TypeFonctionUtilisateur AFonction) const;
  std::vector<std::uint32_t> ListeSuperAdministrateursActifs() const;
  bool ExisteSuperAdministrateur(bool AExclureConnexionInterdite) const;

  // The readers of the older layouts go through these three to resolve the Idents of a row into
  // table numbers.
  TXiPaysBU* Pays() const { return FPays; }
  TXiRegionBU* Regions() const { return FRegions; }
  TXiVilleBU* Villes() const { return FVilles; }
  // Dereferences the pointer without a test, so it may only be called once the index exists.
  TIndexComparaison<TypeUtilisateur>& IndexLogin() const { return *FIndexLogin; }
  TIndexComparaison<TypeUtilisateur>& IndexNomPrenom() const { return *FIndexNomPrenom; }

private:
  TXiPaysBU* FPays;
  TXiRegionBU* FRegions;
  TXiVilleBU* FVilles;
  TIndexComparaison<TypeUtilisateur>* FIndexLogin;
  TIndexComparaison<TypeUtilisateur>* FIndexNomPrenom;
  // The three indexes on references have no accessor, unlike those on login and name, so they are
  // reachable from this class only.
  TIndexComparaison<TypeUtilisateur>* FIndexPays;
  TIndexComparaison<TypeUtilisateur>* FIndexRegion;
  TIndexComparaison<TypeUtilisateur>* FIndexVille;
};

// Adds to the plain table a small state of its own: the number of the initial user and the set of
// protected numbers. That state lives outside the records, which is why the class also overrides
// the emptying of the table and the creation and copy of its transaction state.
class TXiUtilisateur : public TXiUtilisateur_Base
{
public:
  using TXiUtilisateur_Base::TXiUtilisateur_Base;
  // Both refuse the protected numbers.
  bool AutoriseNumero1(std::uint32_t ANumero) override;
  bool AutoriseNumero2(std::uint32_t ANumero) override;
  void Vider() override;
  void Defaut(TypeUtilisateur& AContenu) override;

  // The field starts at 0, so before SetNumeroUtilisateurInitial has run it designates no
  // particular user.
  bool EstUtilisateurInitial(std::uint32_t ANumero) const { return ANumero == FNumeroUtilisateurInitial; }
  std::uint32_t NumeroUtilisateurInitial() const { return FNumeroUtilisateurInitial; }
  // Both follow the table's transactions.
  void SetNumeroUtilisateurInitial(std::uint32_t ANumero);
  // True when the number was not protected yet.
  bool ProtegerNumero(std::uint32_t ANumero);
  // Gives the live set, not a copy: a number protected later shows up through a reference obtained
  // earlier.
  const std::set<std::uint32_t>& NumerosProteges() const { return FNumerosProteges; }

protected:
  // CreerEtat and CopierEtat work as a pair: one makes the holder, the other moves the table's
  // state into it or back, as the flag says. A field added below must go through both to follow a
  // transaction.
  std::unique_ptr<TEtatXi> CreerEtat() const override;
  void CopierEtat(TEtatXi& AEtat, bool AVersEtat) override;

private:
  std::uint32_t FNumeroUtilisateurInitial = 0;
  std::set<std::uint32_t> FNumerosProteges;
};

// Texts of a postal recipient, asked for by number and returned ready to show as plain strings.
// The inheritance is virtual so that a class reaching IInterface by several paths has a single
// one.
class IRequetesVisuDestinataire : public virtual IInterface
{
public:
  KV_INTERFACE("{5B0F7C21-8E3A-4D6B-9C14-2A7E60D3F815}")
  virtual std::string GetAdresse1(std::uint32_t ANumero) = 0;
  virtual std::string GetAdresse2(std::uint32_t ANumero) = 0;
  virtual std::string GetAdresse3(std::uint32_t ANumero) = 0;
  virtual std::string GetAdresse4(std::uint32_t ANumero) = 0;
  virtual std::string GetCodePostal(std::uint32_t ANumero) = 0;
  virtual std::string GetVille(std::uint32_t ANumero) = 0;
  virtual std::string GetTexteDestinataire7(std::uint32_t ANumero) = 0;
  virtual std::string GetTexteDestinataire8(std::uint32_t ANumero) = 0;
  virtual std::string GetRegion(std::uint32_t ANumero) = 0;
  virtual std::string GetPays(std::uint32_t ANumero) = 0;
};

// Extends the recipient with what is particular to a person, so code that only prints an address
// can keep to the smaller interface.
class IRequetesVisuIndividu : public virtual IRequetesVisuDestinataire
{
public:
  KV_INTERFACE("{9DEDFAE7-75A6-41E8-8CAD-9B07F67580FF}")
  virtual std::string GetCivilite(std::uint32_t ANumero) = 0;
  virtual std::string GetNomAffiche(std::uint32_t ANumero, std::uint8_t AFormat) = 0;
};

// Answers for a user through both interfaces. The record only has numbers for the town, region and
// country, hence the three extra tables beside that of the users.
class TRequetesVisuUtilisateur : public TRequetesXi, public virtual IRequetesVisuIndividu
{
  KV_CLASSE(TRequetesVisuUtilisateur, TRequetesXi)
  KV_INTERFACES(IRequetesVisuDestinataire, IRequetesVisuIndividu)
  TRequetesVisuUtilisateur(TXiUtilisateur* AUtilisateurs, TXiVilleBU* AVilles, TXiRegionBU* ARegions, TXiPaysBU* APays);
  std::string GetAdresse1(std::uint32_t ANumero) override;
  std::string GetAdresse2(std::uint32_t ANumero) override;
  std::string GetAdresse3(std::uint32_t ANumero) override;
  std::string GetAdresse4(std::uint32_t ANumero) override;
  std::string GetCodePostal(std::uint32_t ANumero) override;
  std::string GetVille(std::uint32_t ANumero) override;
  // A user has four address lines and nothing for these two texts, so they are empty whatever the
  // number.
  std::string GetTexteDestinataire7(std::uint32_t) override { return {}; }
  std::string GetTexteDestinataire8(std::uint32_t) override { return {}; }
  std::string GetRegion(std::uint32_t ANumero) override;
  std::string GetPays(std::uint32_t ANumero) override;
  std::string GetCivilite(std::uint32_t ANumero) override;
  // Format 0: Nom; 1: Civilite, a blank and Nom; trimmed.
  std::string GetNomAffiche(std::uint32_t ANumero, std::uint8_t AFormat) override;

private:
  // The field is chosen by a pointer to member, so one method can serve each enciphered text of
  // the record: given &TypeUtilisateur::CodePostal, it handles the postcode of that user.
  // Telephones have another type and cannot be passed.
  std::string Dechiffre(std::uint32_t ANumero, TypeChaineChiffree TypeUtilisateur::* AChamp);
  TXiUtilisateur* FUtilisateurs;
  TXiVilleBU* FVilles;
  TXiRegionBU* FRegions;
  TXiPaysBU* FPays;
};

class TRequetesUtilisateur : public TRequetesXi
{
  KV_CLASSE(TRequetesUtilisateur, TRequetesXi)
  TRequetesUtilisateur(TXiUtilisateur* AUtilisateurs, TXiGroupeUtilisateurs* AGroupes, TXiAffectationUtilisateur* AAffectations,
                       TXiServeurDonnees* AServeursDonnees);
  // Takes the number, where the static method of the table takes a record.
  bool EstSuperAdministrateur(std::uint32_t ANumero) const;

private:
  TXiUtilisateur* FUtilisateurs;
  TXiGroupeUtilisateurs* FGroupes;
  TXiAffectationUtilisateur* FAffectations;
  TXiServeurDonnees* FServeursDonnees;
};

// Today's layout (stored version 8.0.10 and later); the older layouts are in
// UtilisateursAnciens.h.
class TNetUtilisateur : public TNetXiBaseUtilisateursType<TypeUtilisateur, TypeNetUtilisateur>
{
public:
  TNetUtilisateur(TNetBase* ANetBase, TXiUtilisateur* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                  std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);

protected:
  // Reading and writing are mirror conversions between the stored row and the record, so a field
  // handled in one has to be handled in the other or it is lost at the next save. Problems come
  // back as a result object.
  TRef<IResultat> LireArticleNet(const TypeNetUtilisateur& ANet, TypeUtilisateur& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeUtilisateur& AArticle, TypeNetUtilisateur& ANet, std::int32_t,
                                   std::uint32_t) override;

private:
  // Keeps the table under its exact type, which gives access to Pays, Regions and Villes for
  // references.
  TXiUtilisateur* FUtilisateurs;
};

struct TInstanciateurUtilisateur
{
  // Returns the codec as the general TNetXi, so callers do not depend on the layout class.
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
