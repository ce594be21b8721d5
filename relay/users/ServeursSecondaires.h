// Secondary servers of the user base: HTTP, web-service, relay or data-exchange
// servers working for one data server, with their state block in a transfer stream.
#pragma once

#include <cstdint>
#include <string>

#include "relay/users/ServeursDonnees.h"

// The kind is carried in the net records, so its numeric values are part of the stored format. A
// new kind belongs at the end; inserting one earlier would shift those after it and change the
// meaning of existing rows.
KV_ENUM(TypeGenreServeurSecondaire, std::uint8_t, GSS_ServeurHttp, GSS_ServeurServiceWeb, GSS_Zororo, GSS_ClientEchangeData)

struct TypeServeurSecondaire
{
  // Identity used in streams; the table's methods take a row number instead, and the two must not
  // be mixed.
  std::uint32_t Ident = 0;
  std::string GUID;
  std::string NomPublie;
  TypeGenreServeurSecondaire Genre = GSS_ServeurHttp;
  // Row number in the data servers' table, valid in memory only. The codecs turn it into
  // IdentServeurDonnees when writing and back when reading.
  std::uint32_t NumeroServeurDonnees = 0;
  BaseUtilisateurs::TypeParametresPublication ParametresPublication;
  // A fresh record counts as stopped until ModifierEtat or a state block says otherwise.
  TypeEtatServeur Etat = ES_Arrete;
  // Binary GUID of the user, unlike the text GUID above. ModifierEtat and LireEtats write it along
  // with Etat, so the pair stays consistent.
  TGUID UtilisePar{};
  // False in a bare record, but set by Defaut and by both row readers; it is not sent in the
  // stream.
  bool Synchronise = false;
};
// Indexes and references name these fields by text, such as "NomPublie", so a renamed field must
// be changed there too; the compiler does not link the two.
KV_RECORD(TypeServeurSecondaire, KV_CHAMP(TypeServeurSecondaire, Ident), KV_CHAMP(TypeServeurSecondaire, GUID),
          KV_CHAMP(TypeServeurSecondaire, NomPublie), KV_CHAMP(TypeServeurSecondaire, Genre),
          KV_CHAMP(TypeServeurSecondaire, NumeroServeurDonnees), KV_CHAMP(TypeServeurSecondaire, ParametresPublication),
          KV_CHAMP(TypeServeurSecondaire, Etat), KV_CHAMP(TypeServeurSecondaire, UtilisePar),
          KV_CHAMP(TypeServeurSecondaire, Synchronise))

struct TypeNetServeurSecondaire
{
  std::uint32_t Ident = 0;
  std::string GUID;
  std::string NomPublie;
  TypeGenreServeurSecondaire Genre = GSS_ServeurHttp;
  // An Ident, not a row number: the reader has to convert it before it can serve in memory.
  std::uint32_t IdentServeurDonnees = 0;
  BaseUtilisateurs::TypeParametresPublication ParametresPublication;
};
KV_RECORD(TypeNetServeurSecondaire, KV_CHAMP(TypeNetServeurSecondaire, Ident), KV_CHAMP(TypeNetServeurSecondaire, GUID),
          KV_CHAMP(TypeNetServeurSecondaire, NomPublie), KV_CHAMP(TypeNetServeurSecondaire, Genre),
          KV_CHAMP(TypeNetServeurSecondaire, IdentServeurDonnees), KV_CHAMP(TypeNetServeurSecondaire, ParametresPublication))

struct TypeNetServeurSecondaireAvant_8_0_3
{
  std::uint32_t Ident = 0;
  std::string GUID;
  std::string NomPublie;
  TypeGenreServeurSecondaire Genre = GSS_ServeurHttp;
  std::uint32_t IdentServeurDonnees = 0;
  // The one field that differs from the current net record; the reader converts it to the present
  // settings type.
  BaseUtilisateurs::TypeParametresPublicationV1 ParametresPublicationV1;
};
KV_RECORD(TypeNetServeurSecondaireAvant_8_0_3, KV_CHAMP(TypeNetServeurSecondaireAvant_8_0_3, Ident),
          KV_CHAMP(TypeNetServeurSecondaireAvant_8_0_3, GUID), KV_CHAMP(TypeNetServeurSecondaireAvant_8_0_3, NomPublie),
          KV_CHAMP(TypeNetServeurSecondaireAvant_8_0_3, Genre), KV_CHAMP(TypeNetServeurSecondaireAvant_8_0_3, IdentServeurDonnees),
          KV_CHAMP(TypeNetServeurSecondaireAvant_8_0_3, ParametresPublicationV1))

class TXiServeurSecondaire_Base : public TXiClientServeur<TypeServeurSecondaire>
{
public:
  // Keeps the pointer to the data servers without taking charge of deleting it.
  explicit TXiServeurSecondaire_Base(TXiServeurDonnees* AServeursDonnees);
  void DeclarerReferencements(std::int32_t APosition) override;
  // Answers false for a missing row, for callers to whom absence is normal; ServeurSecondaire
  // throws instead.
  bool LireServeurSecondaire(std::uint32_t ANumero, TypeServeurSecondaire& AServeur) const { return Lire(ANumero, AServeur); }
  TypeServeurSecondaire ServeurSecondaire(std::uint32_t ANumero) const;
  TXiServeurDonnees* ServeursDonnees() const { return FServeursDonnees; }
  // The method is const yet gives a modifiable index, because the member is only a pointer to it.
  TIndexComparaison<TypeServeurSecondaire>& IndexGUID() const { return *FIndexGUID; }
  TIndexComparaison<TypeServeurSecondaire>& IndexServeurGenreNom() const { return *FIndexServeurGenreNom; }

private:
  TXiServeurDonnees* FServeursDonnees;
  // Addresses of the indexes returned by CreerIndex, never deleted here. Members are initialised
  // in declaration order, so swapping these two lines would also swap the order in which the
  // indexes are created.
  TIndexComparaison<TypeServeurSecondaire>* FIndexGUID;
  TIndexComparaison<TypeServeurSecondaire>* FIndexServeurGenreNom;
};

// Adds to the base table what the application needs: default contents, search by GUID and change
// of state. The constructor is inherited as it stands.
class TXiServeurSecondaire : public TXiServeurSecondaire_Base
{
public:
  using TXiServeurSecondaire_Base::TXiServeurSecondaire_Base;
  void Defaut(TypeServeurSecondaire& AContenu) override;
  std::uint32_t ChercherParGUID(const std::string& AGUID);
  // As the data servers' state change: 16 bytes of user GUID at least.
  void ModifierEtat(std::uint32_t ANumero, TypeEtatServeur AEtat, const TBytes& AUtilisePar);
};

// The visual requests over the secondary servers and their data servers; no query of their own.
class TRequetesVisuServeurSecondaire : public TRequetesXi
{
  KV_CLASSE(TRequetesVisuServeurSecondaire, TRequetesXi)
  TRequetesVisuServeurSecondaire(TXiServeurDonnees* AServeursDonnees, TXiServeurSecondaire* AServeursSecondaires)
      : FServeursDonnees(AServeursDonnees), FServeursSecondaires(AServeursSecondaires)
  {
  }
  TXiServeurDonnees* ServeursDonnees() const { return FServeursDonnees; }
  TXiServeurSecondaire* ServeursSecondaires() const { return FServeursSecondaires; }

private:
  // Both pointers are stored as given, without a null test; the accessors pass them on unchanged.
  TXiServeurDonnees* FServeursDonnees;
  TXiServeurSecondaire* FServeursSecondaires;
};

// Current layout. Rows pass through the two article methods, while the second base class adds the
// state block, so a full transfer needs both sides.
class TNetServeurSecondaire : public TNetXiBaseUtilisateursType<TypeServeurSecondaire, TypeNetServeurSecondaire>, public TBlocEtatsNet
{
public:
  TNetServeurSecondaire(TNetBase* ANetBase, TXiServeurSecondaire* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                        std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);
  void EcrireEtats(IFormatter* AFormateur) override;
  void LireEtats(IFormatter* AFormateur) override;

protected:
  // The trailing integer is unnamed because the conversion does not depend on it.
  TRef<IResultat> LireArticleNet(const TypeNetServeurSecondaire& ANet, TypeServeurSecondaire& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeServeurSecondaire& AArticle, TypeNetServeurSecondaire& ANet, std::int32_t,
                                   std::uint32_t) override;

private:
  // Taken from the table once, at construction, and null when there was no table.
  TXiServeurDonnees* FServeursDonnees;
};

// Layout used before 8.0.3. It overrides the reading of rows but not their writing, and its state
// methods use the variants without entries.
class TNetServeurSecondaireAvant_8_0_3
    : public TNetXiBaseUtilisateursType<TypeServeurSecondaire, TypeNetServeurSecondaireAvant_8_0_3>,
      public TBlocEtatsNet
{
public:
  TNetServeurSecondaireAvant_8_0_3(TNetBase* ANetBase, TXiServeurSecondaire* ATable, std::string ANom,
                                   std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);
  void EcrireEtats(IFormatter* AFormateur) override;
  void LireEtats(IFormatter* AFormateur) override;

protected:
  TRef<IResultat> LireArticleNet(const TypeNetServeurSecondaireAvant_8_0_3& ANet, TypeServeurSecondaire& AArticle,
                                 std::int32_t) override;

private:
  TXiServeurDonnees* FServeursDonnees;
};

// Holds no state; its single static function builds the table codec suited to a net base.
struct TInstanciateurServeurSecondaire
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
