// Data servers of the user base, their models, the server profiles of old files and
// the state block of the data servers in a transfer stream. The relay runs the table
// in single-server mode: one data server, whose number the table protects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/database/net/RequetesXi.h"
#include "relay/users/NetXiBaseUtilisateurs.h"

KV_ENUM(TypeEtatServeur, std::uint8_t, ES_Arrete, ES_Lance, ES_EnService)

KV_RESOURCESTRING(ServeursDonnees_RS_UtiliseParTropCourt, "Identifiant d'utilisateur du serveur incomplet (%d octets)")

// The relay's own publication settings (remote administration) share this name: the
// stored tables' record lives in a namespace of its own.
namespace BaseUtilisateurs
{
// How a data server or a secondary server is published.
struct TypeParametresPublication
{
  std::string AdresseIPEcoute;
  std::uint16_t PortTcpEcoute = 0;
  std::string AdresseIPEcouteAdmin;
  std::uint16_t PortTcpAdmin = 0;
  bool Chiffre = false;
  std::string Racine;
  std::vector<std::string> AdressesIPLocale;
  std::string NomMachineLocal;
  std::string AdressePublique;
  std::uint16_t PortTcpPublic = 0;
  TDateTime DateDerniereUtilisation;
};
KV_RECORD(TypeParametresPublication, KV_CHAMP(TypeParametresPublication, AdresseIPEcoute),
          KV_CHAMP(TypeParametresPublication, PortTcpEcoute), KV_CHAMP(TypeParametresPublication, AdresseIPEcouteAdmin),
          KV_CHAMP(TypeParametresPublication, PortTcpAdmin), KV_CHAMP(TypeParametresPublication, Chiffre),
          KV_CHAMP(TypeParametresPublication, Racine), KV_CHAMP(TypeParametresPublication, AdressesIPLocale),
          KV_CHAMP(TypeParametresPublication, NomMachineLocal), KV_CHAMP(TypeParametresPublication, AdressePublique),
          KV_CHAMP(TypeParametresPublication, PortTcpPublic), KV_CHAMP(TypeParametresPublication, DateDerniereUtilisation))

// The stored form of files older than 8.0.3: ports as texts.
struct TypeParametresPublicationV1
{
  std::string AdresseIPEcoute;
  std::string PortTcpEcoute;
  std::string AdresseIPEcouteAdmin;
  std::string PortTcpAdmin;
  bool Chiffre = false;
  std::string Racine;
  std::vector<std::string> AdressesIPLocale;
  std::string NomMachineLocal;
  std::string AdressePublique;
  std::string PortTcpPublic;
  TDateTime DateDerniereUtilisation;

  TypeParametresPublication EnParametresPublication() const;
};
KV_RECORD(TypeParametresPublicationV1, KV_CHAMP(TypeParametresPublicationV1, AdresseIPEcoute),
          KV_CHAMP(TypeParametresPublicationV1, PortTcpEcoute), KV_CHAMP(TypeParametresPublicationV1, AdresseIPEcouteAdmin),
          KV_CHAMP(TypeParametresPublicationV1, PortTcpAdmin), KV_CHAMP(TypeParametresPublicationV1, Chiffre),
          KV_CHAMP(TypeParametresPublicationV1, Racine), KV_CHAMP(TypeParametresPublicationV1, AdressesIPLocale),
          KV_CHAMP(TypeParametresPublicationV1, NomMachineLocal), KV_CHAMP(TypeParametresPublicationV1, AdressePublique),
          KV_CHAMP(TypeParametresPublicationV1, PortTcpPublic), KV_CHAMP(TypeParametresPublicationV1, DateDerniereUtilisation))
}  // namespace BaseUtilisateurs

// A port text's decimal value in 16 bits; 0 when it is not a decimal integer.
std::uint16_t PortStockeDepuisTexte(const std::string& ATexte);

struct TypeServeurDonnees
{
  std::uint32_t Ident = 0;
  std::string GUID;
  std::string NomSysteme;
  std::string NomPublie;
  std::string FichierBase;
  BaseUtilisateurs::TypeParametresPublication ParametresPublication;
  TypeEtatServeur Etat = ES_Arrete;
  TGUID UtilisePar{};
  bool Synchronise = false;
};
KV_RECORD(TypeServeurDonnees, KV_CHAMP(TypeServeurDonnees, Ident), KV_CHAMP(TypeServeurDonnees, GUID),
          KV_CHAMP(TypeServeurDonnees, NomSysteme), KV_CHAMP(TypeServeurDonnees, NomPublie),
          KV_CHAMP(TypeServeurDonnees, FichierBase), KV_CHAMP(TypeServeurDonnees, ParametresPublication),
          KV_CHAMP(TypeServeurDonnees, Etat), KV_CHAMP(TypeServeurDonnees, UtilisePar), KV_CHAMP(TypeServeurDonnees, Synchronise))

struct TypeNetServeurDonnees
{
  std::uint32_t Ident = 0;
  std::string GUID;
  std::string NomSysteme;
  std::string NomPublie;
  std::string FichierBase;
  BaseUtilisateurs::TypeParametresPublication ParametresPublication;
};
KV_RECORD(TypeNetServeurDonnees, KV_CHAMP(TypeNetServeurDonnees, Ident), KV_CHAMP(TypeNetServeurDonnees, GUID),
          KV_CHAMP(TypeNetServeurDonnees, NomSysteme), KV_CHAMP(TypeNetServeurDonnees, NomPublie),
          KV_CHAMP(TypeNetServeurDonnees, FichierBase), KV_CHAMP(TypeNetServeurDonnees, ParametresPublication))

struct TypeNetServeurDonneesAvant_8_0_3
{
  std::uint32_t Ident = 0;
  std::string GUID;
  std::string NomSysteme;
  std::string NomPublie;
  std::string FichierBase;
  BaseUtilisateurs::TypeParametresPublicationV1 ParametresPublicationV1;
};
KV_RECORD(TypeNetServeurDonneesAvant_8_0_3, KV_CHAMP(TypeNetServeurDonneesAvant_8_0_3, Ident),
          KV_CHAMP(TypeNetServeurDonneesAvant_8_0_3, GUID), KV_CHAMP(TypeNetServeurDonneesAvant_8_0_3, NomSysteme),
          KV_CHAMP(TypeNetServeurDonneesAvant_8_0_3, NomPublie), KV_CHAMP(TypeNetServeurDonneesAvant_8_0_3, FichierBase),
          KV_CHAMP(TypeNetServeurDonneesAvant_8_0_3, ParametresPublicationV1))

struct TypeModeleServeurDonnees
{
  std::uint32_t Ident = 0;
  std::string NomModeleServeurDonnees;
};
KV_RECORD(TypeModeleServeurDonnees, KV_CHAMP(TypeModeleServeurDonnees, Ident),
          KV_CHAMP(TypeModeleServeurDonnees, NomModeleServeurDonnees))
using TypeNetModeleServeurDonnees = TypeModeleServeurDonnees;

// Server profiles of files older than version 4: each becomes a data server.
struct TypeNetProfilServeurAvant_4_0_0
{
  std::uint32_t Ident = 0;
  std::string Nom;
  std::string PortTcpEcoute;
  std::string BaseAssociee;
  std::string PosteHote;
  std::uint32_t AdresseHote = 0;
  bool Iconifier = false;
  bool DemarrerEnService = false;
};
KV_RECORD(TypeNetProfilServeurAvant_4_0_0, KV_CHAMP(TypeNetProfilServeurAvant_4_0_0, Ident),
          KV_CHAMP(TypeNetProfilServeurAvant_4_0_0, Nom), KV_CHAMP(TypeNetProfilServeurAvant_4_0_0, PortTcpEcoute),
          KV_CHAMP(TypeNetProfilServeurAvant_4_0_0, BaseAssociee), KV_CHAMP(TypeNetProfilServeurAvant_4_0_0, PosteHote),
          KV_CHAMP(TypeNetProfilServeurAvant_4_0_0, AdresseHote), KV_CHAMP(TypeNetProfilServeurAvant_4_0_0, Iconifier),
          KV_CHAMP(TypeNetProfilServeurAvant_4_0_0, DemarrerEnService))

class TDictionnaireConvertisseurs;

class TXiServeurDonnees_Base : public TXiClientServeur<TypeServeurDonnees>
{
public:
  TXiServeurDonnees_Base();
  bool LireServeurDonnees(std::uint32_t ANumero, TypeServeurDonnees& AServeur) const { return Lire(ANumero, AServeur); }
  TypeServeurDonnees ServeurDonnees(std::uint32_t ANumero) const;
  virtual TypeModeIndexation ModeIndexNomPublie(const TypeServeurDonnees& AServeur) const = 0;
  TIndexComparaison<TypeServeurDonnees>& IndexGUID() const { return *FIndexGUID; }
  TIndexComparaison<TypeServeurDonnees>& IndexNomSysteme() const { return *FIndexNomSysteme; }
  TIndexComparaison<TypeServeurDonnees>& IndexNomPublie() const { return *FIndexNomPublie; }

private:
  TIndexComparaison<TypeServeurDonnees>* FIndexGUID;
  TIndexComparaison<TypeServeurDonnees>* FIndexNomSysteme;
  TIndexComparaison<TypeServeurDonnees>* FIndexNomPublie;
};

class TXiServeurDonnees : public TXiServeurDonnees_Base
{
public:
  // The single data server's number is refused by the second acceptance check.
  bool AutoriseNumero2(std::uint32_t ANumero) override;
  void Vider() override;
  void Defaut(TypeServeurDonnees& AContenu) override;
  TypeModeIndexation ModeIndexNomPublie(const TypeServeurDonnees& AServeur) const override;
  std::uint32_t ChercherParGUID(const std::string& AGUID);
  // By the unique system name; 0 when none.
  std::uint32_t ChercherParNomSysteme(const std::string& ANomSysteme);

  bool ModeMonoServeur() const { return FModeMonoServeur; }
  // Once on, never off again.
  void ActiverModeMonoServeur() { FModeMonoServeur = true; }
  std::uint32_t NumeroMonoServeur() const { return FNumeroMonoServeur; }
  // Follows the table's transactions.
  void SetNumeroMonoServeur(std::uint32_t ANumero);
  // A state change heard from the main server: the first 16 bytes of AUtilisePar are the
  // user's GUID; fewer are refused (EConvertError) and nothing changes.
  void ModifierEtat(std::uint32_t ANumero, TypeEtatServeur AEtat, const TBytes& AUtilisePar);

protected:
  std::unique_ptr<TEtatXi> CreerEtat() const override;
  void CopierEtat(TEtatXi& AEtat, bool AVersEtat) override;

private:
  bool FModeMonoServeur = false;
  std::uint32_t FNumeroMonoServeur = 0;
};

// The visual requests over the data servers; no query of their own.
class TRequetesVisuServeurDonnees : public TRequetesXi
{
  KV_CLASSE(TRequetesVisuServeurDonnees, TRequetesXi)
  explicit TRequetesVisuServeurDonnees(TXiServeurDonnees* AServeursDonnees) : FServeursDonnees(AServeursDonnees) {}
  TXiServeurDonnees* ServeursDonnees() const { return FServeursDonnees; }

private:
  TXiServeurDonnees* FServeursDonnees;
};

class TXiModeleServeurDonnees_Base : public TXiClientServeur<TypeModeleServeurDonnees>
{
public:
  TXiModeleServeurDonnees_Base();
  TIndexComparaison<TypeModeleServeurDonnees>& IndexNom() const { return *FIndexNom; }

private:
  TIndexComparaison<TypeModeleServeurDonnees>* FIndexNom;
};
class TXiModeleServeurDonnees : public TXiModeleServeurDonnees_Base
{
};

// The codec of today's layout; it also writes and reads the state block.
class TNetServeurDonnees : public TNetXiBaseUtilisateursType<TypeServeurDonnees, TypeNetServeurDonnees>, public TBlocEtatsNet
{
public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;
  void EcrireEtats(IFormatter* AFormateur) override;
  void LireEtats(IFormatter* AFormateur) override;

protected:
  TRef<IResultat> LireArticleNet(const TypeNetServeurDonnees& ANet, TypeServeurDonnees& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeServeurDonnees& AArticle, TypeNetServeurDonnees& ANet, std::int32_t,
                                   std::uint32_t) override;
};

class TNetServeurDonneesAvant_8_0_3 : public TNetXiBaseUtilisateursType<TypeServeurDonnees, TypeNetServeurDonneesAvant_8_0_3>,
                                      public TBlocEtatsNet
{
public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;
  // Marker and count only.
  void EcrireEtats(IFormatter* AFormateur) override;
  void LireEtats(IFormatter* AFormateur) override;

protected:
  TRef<IResultat> LireArticleNet(const TypeNetServeurDonneesAvant_8_0_3& ANet, TypeServeurDonnees& AArticle,
                                 std::int32_t) override;
};

class TNetModeleServeurDonnees : public TNetXiBaseUtilisateursType<TypeModeleServeurDonnees, TypeNetModeleServeurDonnees>
{
public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;

protected:
  TRef<IResultat> LireArticleNet(const TypeNetModeleServeurDonnees& ANet, TypeModeleServeurDonnees& AArticle,
                                 std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeModeleServeurDonnees& AArticle, TypeNetModeleServeurDonnees& ANet, std::int32_t,
                                   std::uint32_t) override;
};

// Read only, into no table of its own: each profile becomes a data server (in
// single-server mode the first one becomes the single data server and the others are
// abandoned), and the translator "ProfilServeurEnServeurDonnees" maps the profile's
// Ident to the data server's.
class TNetProfilServeurAvant_4_0_0 : public TNetXiBaseUtilisateursType<TypeServeurDonnees, TypeNetProfilServeurAvant_4_0_0>
{
public:
  static constexpr const char* cTranslateur = "ProfilServeurEnServeurDonnees";
  // Creates the single data server (the base's initial row of the data servers) and answers its number.
  using TCreationMonoServeur = std::function<std::uint32_t()>;
  TNetProfilServeurAvant_4_0_0(TNetBase* ANetBase, TXiServeurDonnees* AServeurs, std::uint32_t ATailleMoyenne,
                               TypeInfosArticle AInfosArticle);
  TRef<IResultat> ConvertirNetVersArticle(const void* AEnregistrement, void* AArticle, std::int32_t AFlags) override;
  // The conversion of one profile, with the base's converters (nullptr: no translation kept).
  TRef<IResultat> ConvertirProfil(const TypeNetProfilServeurAvant_4_0_0& AProfil, TDictionnaireConvertisseurs* AConvertisseurs);
  void DefinirCreationMonoServeur(TCreationMonoServeur ACreation) { FCreationMonoServeur = std::move(ACreation); }

protected:
  TRef<IResultat> LireArticleNet(const TypeNetProfilServeurAvant_4_0_0&, TypeServeurDonnees&, std::int32_t) override { return {}; }

private:
  TXiServeurDonnees* FServeurs;
  TCreationMonoServeur FCreationMonoServeur;
};

struct TInstanciateurServeurDonnees
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
struct TInstanciateurModeleServeurDonnees
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
struct TInstanciateurProfilServeur
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
