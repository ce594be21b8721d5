// The user base's file format: its formatter (signature 341, expected product the
// user base), which refuses a file written by a product the base does not accept;
// the formatter class list that offers only it; and the profile file, created for
// its owner only.
#pragma once

#include "framework/core/ResourceStrings.h"
#include "framework/database/net/FichierNetBase.h"
#include "framework/database/net/ListeNetFormatterClass.h"
#include "framework/database/net/NetDatabaseFormatter.h"

KV_RESOURCESTRING(FormatBaseUtilisateurs_RS_MauvaisProduit, "Fichier profils avec mauvais nom de produit")

inline constexpr std::uint16_t SignatureBaseUtilisateurs = 341;
inline constexpr const char* ExtensionProfils = ".profils";

// Asked by the formatter once a header is read: does the base take files of that writer?
class IAcceptationProduitBase : public virtual IInterface
{
public:
  KV_INTERFACE("{E2B7A410-6C3F-4D95-8A1E-3F07C9D5B264}")
  virtual bool AccepteProduit(TypeProduitKovalin AProduit) = 0;
};

class TNetFormatterBaseUtilisateursClasse : public TNetDatabaseFormatterClasse
{
public:
  static const TNetFormatterBaseUtilisateursClasse* Instance();
  const char* Nom() const override { return "TNetFormatterBaseUtilisateurs"; }
  std::uint16_t Signature() const override { return SignatureBaseUtilisateurs; }
  TypeProduitKovalin ProduitAttendu() const override { return PKV_BASEUTILISATEUR; }
  TNetFormatter* CreerSurFichier(IFichierNetBase* AFichier, TRef<IInterface> ASource) const override;
  TNetFormatter* CreerSurFormateur(IFormatter* AFormateur, TRef<IInterface> ASource) const override;
};

class TNetFormatterBaseUtilisateurs : public TNetDatabaseFormatter
{
  KV_CLASSE(TNetFormatterBaseUtilisateurs, TNetDatabaseFormatter)
  using TNetDatabaseFormatter::TNetDatabaseFormatter;
  // The base a stream is read into, when the formatter is not over the base's file.
  void DefinirBase(IInterface* ABase) { FBase = ABase; }
  // After the header: EExceptionLectureStream "Fichier profils avec mauvais nom de
  // produit" when the base does not accept the writer's product.
  TRef<IResultat> LireEnteteFichier(TypeStrategieCertificatChiffrement AStrategie, TConstructeurSquelette* AConstructeur,
                                    bool AEnteteSeule) override;

private:
  IInterface* FBase = nullptr;
};

class TListeNetFormatterClassBaseUtilisateurs : public TListeNetFormatterClass
{
  KV_CLASSE(TListeNetFormatterClassBaseUtilisateurs, TListeNetFormatterClass)
  // AChiffrement: the client of the asymmetric encipherment of the base's secret.
  explicit TListeNetFormatterClassBaseUtilisateurs(TRef<IInterface> AChiffrement);

protected:
  void Remplir(TNetFormatterClass& AEcriture, std::vector<TNetFormatterClass>& ALecture) override;
};

// The profile file: created readable and writable by its owner only (saves keep the mode).
class TNetFichierParametresUtilisateurs : public TFichierNetBase
{
  KV_CLASSE(TNetFichierParametresUtilisateurs, TFichierNetBase)
  explicit TNetFichierParametresUtilisateurs(IBaseFichierNet* ABase) : TFichierNetBase(ABase, ExtensionProfils) {}
  TRef<IResultat> Creer(TypeModeOuvertureFichier AMode) override;
};
