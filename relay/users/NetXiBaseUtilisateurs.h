// The common shape of the user base's stored tables: a codec per stored layout of a
// row, chosen by the stored version of the base being read, over the net table of a
// transactional base. Also the state block that the server tables write after the
// base in a transfer stream (marker 16909060, count, then Ident, state and user GUID per
// row), checked whole before any change.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/application/Version.h"
#include "framework/database/net/NetXi.h"

class TNetBase;
class TBaseXi;

KV_RESOURCESTRING(NetXiBaseUtilisateurs_RS_Decalage, "décalage")
KV_RESOURCESTRING(NetXiBaseUtilisateurs_RS_DecalageNombreArticles, "décalage entre nombre d'articles")

// The base of every net table of the user base.
class TNetXiBaseUtilisateurs : public TNetXiTrans
{
  KV_CLASSE(TNetXiBaseUtilisateurs, TNetXiTrans)
  TNetXiBaseUtilisateurs(TNetBase* ANetBase, TXiClientServeur_* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                         std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);
  // The consistency block of the base's transfer stream; nothing for most tables.
  virtual void EcrireControle(IFormatter*) {}
  virtual void LireControle(IFormatter*) {}
  TNetBase* NetBase() const { return FNetBase; }

private:
  TNetBase* FNetBase;
};

// T: the row in memory; TNet: the row in the file.
template <class T, class TNet>
class TNetXiBaseUtilisateursType : public TNetXiBaseUtilisateurs
{
public:
  TNetXiBaseUtilisateursType(TNetBase* ANetBase, TXiClientServeur_* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                             std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
      : TNetXiBaseUtilisateurs(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle))
  {
    Initialiser();
  }
  TRef<ISerialisateurParametre> CreerSerialisateurArticle(const TypeInfosArticle&) override
  {
    return CreerSerialisateurRecord(TypeInfo<TNet>());
  }
  TRef<IResultat> ConvertirNetVersArticle(const void* AEnregistrement, void* AArticle, std::int32_t AFlags) override
  {
    return LireArticleNet(*static_cast<const TNet*>(AEnregistrement), *static_cast<T*>(AArticle), AFlags);
  }
  TRef<IResultat> ConvertirArticleVersNet(const void* AArticle, void* AEnregistrement, std::int32_t AFlags,
                                          std::uint32_t ANumero) override
  {
    auto& net = *static_cast<TNet*>(AEnregistrement);
    net = TNet();
    return EcrireArticleNet(*static_cast<const T*>(AArticle), net, AFlags, ANumero);
  }

protected:
  virtual TRef<IResultat> LireArticleNet(const TNet& ANet, T& AArticle, std::int32_t AFlags) = 0;
  // Older layouts are read only.
  virtual TRef<IResultat> EcrireArticleNet(const T&, TNet&, std::int32_t, std::uint32_t)
  {
    TRef<IResultat> e;
    ErreurConversionEcriture(e, "Format de stockage en lecture seule");
    return e;
  }
};

// A codec that carries its table's state block in the base's transfer stream.
class TBlocEtatsNet
{
public:
  virtual ~TBlocEtatsNet() = default;
  virtual void EcrireEtats(IFormatter* AFormateur) = 0;
  // Raises "décalage" or "décalage entre nombre d'articles" before any change.
  virtual void LireEtats(IFormatter* AFormateur) = 0;
};

// The state blocks of the data servers, then of the secondary servers, as the base's
// transfer stream holds them right after the base.
void EcrireEtatsServeurs(TNetBase& ANetBase, IFormatter* AFormateur);
void LireEtatsServeurs(TNetBase& ANetBase, IFormatter* AFormateur);

// How an instantiator registers a table's codec.
struct TDescriptionNetTable
{
  using TFabrique = std::function<TNetXi*(TNetBase* ANetBase, std::uint32_t ATailleMoyenne, const TypeInfosArticle& AInfos)>;
  struct TCodecAncien
  {
    TypeVersion Avant;  // chosen for a stored version lower than this one
    TFabrique Fabrique;
  };
  std::string Tag;
  TypeVersion VersionMin;  // empty: stored in every version
  std::vector<TCodecAncien> Anciens;  // ascending versions
  TFabrique Courant;
  // Rows enciphered as blocks from this stored version on (empty: never).
  TypeVersion VersionChiffrement;
  TypeSensibiliteDonnees Sensibilite = SD_Normale;
};

// Chooses the codec by the base's stored version and registers it; nullptr when the
// base does not hold the table at its version.
TNetXi* InstancierNetTable(TNetBase* ANetBase, const TDescriptionNetTable& ADescription, std::uint32_t ATailleMoyenne,
                           bool ACacheServeurOptimise);

// The state block of a server table: marker 16909060, the row count, then per row in
// ascending number its Ident, state and user GUID. AEtat reads and writes one row's
// state (the row's two fields); a read checks marker and count before any change.
class TBlocEtatsServeurs
{
public:
  static constexpr std::int32_t cMarqueur = 16909060;
  struct TEtat
  {
    std::uint8_t Etat = 0;
    TGUID UtilisePar{};
  };
  using TLecture = std::function<TEtat(std::uint32_t ANumero)>;
  using TEcriture = std::function<void(std::uint32_t ANumero, const TEtat& AEtat)>;

  static void Ecrire(IFormatter* AFormateur, TXiClientServeur_& ATable, const TLecture& ALire);
  static void Lire(IFormatter* AFormateur, TXiClientServeur_& ATable, const TEcriture& AEcrire);
  // The block of a read-only layout: marker and count, no entries.
  static void EcrireSansEntrees(IFormatter* AFormateur, TXiClientServeur_& ATable);
  static void LireSansEntrees(IFormatter* AFormateur, TXiClientServeur_& ATable);
};
