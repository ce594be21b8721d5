// A map of a base file built without loading the base: its header fields and its
// elements (the parameter section, each netdonnee section, all the command sections
// as one element), each with its start, size and kind. A caller-supplied splitter may
// cut each element's bytes into fingerprinted ranges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Flux.h"
#include "framework/database/net/FormatFichierBase.h"

KV_ENUM(TypeGenreElementSquelette, std::uint8_t, GES_EnteteNetFichier, GES_EnteteNetBase, GES_ParametresBase, GES_NetDonnee,
        GES_Commandes)
using TypeGenresElementSquelette = TEnsemble<TypeGenreElementSquelette>;
KV_ENUM(TypeModeDecoupage, std::uint8_t, MD_Statique, MD_FonctionInfosClient)

struct TypeInfosDonneesBrute
{
  std::int32_t Ordre = 0;
  std::int64_t Debut = 0;
  std::int64_t Taille = 0;
  std::uint32_t IdentDebut = 0;
  std::uint32_t IdentFin = 0;
  TBytes Empreinte;
};

struct TypeEmpreinte
{
  TBytes Hash;
  std::uint32_t IdentDebut = 0;
  std::uint32_t IdentFin = 0;
};

class IDecoupeurDonneesBrutes : public virtual IInterface
{
public:
  KV_INTERFACE("{D1423AF5-8F23-4BE3-A396-CF9C674EF442}")
  virtual TypeModeDecoupage ModeDecoupage(TypeGenreElementSquelette AGenre, const std::string& ANom) = 0;
  virtual std::int32_t TailleEmpreinte() = 0;
  virtual std::vector<TypeInfosDonneesBrute> Decouper(TypeGenreElementSquelette AGenre, const std::string& ANom,
                                                      std::int64_t ADebut, const TBytes& ADonnees) = 0;
  virtual void CompleterInfos(TypeGenreElementSquelette AGenre, const std::string& ANom,
                              std::vector<TypeInfosDonneesBrute>& AInfos) = 0;
};

class TElementSquelette
{
public:
  // With a splitter, the element's bytes are read from AFlux (its position is put back).
  TElementSquelette(std::string ANom, TypeGenreElementSquelette AGenre, std::int64_t ADebut, std::int64_t ATaille,
                    TStream* AFlux, IDecoupeurDonneesBrutes* ADecoupeur);

  std::int64_t Debut() const { return FDebut; }
  std::int64_t Taille() const { return FTaille; }
  void AjouterTaille(std::int64_t ATaille) { FTaille += ATaille; }
  const std::string& Nom() const { return FNom; }
  TypeGenreElementSquelette Genre() const { return FGenre; }
  const std::vector<TypeInfosDonneesBrute>& InfosDonneesBrute() const { return FInfosDonneesBrute; }
  TypeModeDecoupage ModeDecoupage() const { return FModeDecoupage; }

private:
  std::int64_t FDebut;
  std::int64_t FTaille;
  std::string FNom;
  TypeGenreElementSquelette FGenre;
  std::vector<TypeInfosDonneesBrute> FInfosDonneesBrute;
  TypeModeDecoupage FModeDecoupage = MD_Statique;
  TRef<IDecoupeurDonneesBrutes> FDecoupeurDonneesBrutes;
};

class TSqueletteNetFichier
{
public:
  void AjouterElement(std::unique_ptr<TElementSquelette> AElement) { FElementsSquelette.push_back(std::move(AElement)); }
  TElementSquelette* GetElement(std::int32_t AIndice) const { return FElementsSquelette.at(static_cast<std::size_t>(AIndice)).get(); }
  // The elements whose kind is in AGenres; all of them for an empty set.
  std::int32_t GetNombreElements(const TypeGenresElementSquelette& AGenres = {}) const;

  TypeEnteteNetFichier EnteteNetFichier;
  bool GestionEnteteNetBase = false;
  TypeProduitKovalin ProduitEcrivain = PKV_NONASSIGNE;
  TypeGenreApplicationKovalin TypeLogicielEcrivain = GAI_Indefini;
  TypePaysDistribution PaysDistribution = FRANCE;
  TypeVersion VersionBase;
  TypeEnteteNetBase EnteteNetBase;
  TRef<IGestionSecretChiffrementSymetrique> GestionSecretChiffrement;
  std::int32_t TailleEmpreinte = 0;

private:
  std::vector<std::unique_ptr<TElementSquelette>> FElementsSquelette;
};

// What the base-file formatter calls while it walks a file into a skeleton.
class TConstructeurSquelette
{
public:
  TConstructeurSquelette(TSqueletteNetFichier& ASquelette, IDecoupeurDonneesBrutes* ADecoupeur);

  void GererEnteteFichier(const TypeEnteteNetFichier& AEnteteFichier, bool AGestionEnteteNetBase,
                          const TypeEnteteNetBase& AEnteteNetBase, TRef<IGestionSecretChiffrementSymetrique> AGestionSecret,
                          TypeProduitKovalin AProduitEcrivain, TypeGenreApplicationKovalin ATypeLogicielEcrivain,
                          TypePaysDistribution APaysDistribution, const TypeVersion& AVersionBase);
  // Each adds (or extends) an element, then moves the stream past the section's body.
  void GererParametresBase(IFormatter* AFormateur, std::int64_t ADebut, std::int64_t ATailleEntete, std::int64_t ATaille);
  void GererNetDonnee(IFormatter* AFormateur, const std::string& ANomDonnee, std::int64_t APositionEntete,
                      std::int64_t ATailleEntete, std::int64_t ATailleNetDonnee);
  void GererCommande(IFormatter* AFormateur, std::int64_t APositionEntete, std::int64_t ATailleEntete,
                     std::int64_t ATailleCommande);

  // Where the current section's marker starts.
  void SetPositionSignature(std::int64_t APosition) { FPositionSignature = APosition; }
  std::int64_t PositionSignature() const { return FPositionSignature; }

private:
  TSqueletteNetFichier& FSquelette;
  TRef<IDecoupeurDonneesBrutes> FDecoupeurDonneesBrutes;
  std::int64_t FPositionSignature = 0;
  TElementSquelette* FElementCommandes = nullptr;
};
