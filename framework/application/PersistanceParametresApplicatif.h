// One settings file (".xcfg"): read with recovery from a damaged file (or, read strictly,
// refused without touching it), written atomically under a lock shared by every process
// that uses the same file, and optionally watched for changes made by others. Comments in
// the file are kept when it is written again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/core/ObjetInterfacable.h"

class IServiceKovalin;
class TVerrouNomme;

KV_RESOURCESTRING(PersistanceParametresApplicatif_RS_ErreurLecture, "Erreur lecture fichier XML")
KV_RESOURCESTRING(PersistanceParametresApplicatif_RS_RootInvalide, "root invalide")
KV_RESOURCESTRING(PersistanceParametresApplicatif_RS_GenreDossier, "c'est un dossier")
KV_RESOURCESTRING(PersistanceParametresApplicatif_RS_GenreTube, "c'est un tube nommé")
KV_RESOURCESTRING(PersistanceParametresApplicatif_RS_GenreSocket, "c'est une socket")
KV_RESOURCESTRING(PersistanceParametresApplicatif_RS_GenrePeripherique, "c'est un périphérique")
KV_RESOURCESTRING(PersistanceParametresApplicatif_RS_GenreAutre, "fichier spécial")

// What a settings file may hold: a file past either is refused at its read (a rewrite of
// a document walks every level; the tab indentation alone would grow with the square).
inline constexpr std::int64_t TAILLE_MAX_FICHIER_PARAMETRES = 16 * 1024 * 1024;
inline constexpr int PROFONDEUR_MAX_PARAMETRES = 64;

class TPersistanceParametresApplicatif : public TObjetInterfacable,
                                         public virtual IPersistanceParametresApplicatifPartages
{
  KV_CLASSE(TPersistanceParametresApplicatif, TObjetInterfacable)
  KV_INTERFACES(IPersistanceParametresApplicatif, IPersistanceParametresApplicatifPartages)
  // AFichier: empty gives the program's name with ".xcfg"; a folder (ending with
  // "/") gets that name inside it. AVersionTexte empty: the program's version.
  // AStricte: a file that cannot be read raises EParametresIncorrects (file, line, column)
  // and stays as it is, instead of being set aside for empty settings.
  TPersistanceParametresApplicatif(const std::string& AFichier, IRecuperateurConfiguration* ARecuperateur,
                                   const std::string& AVersionTexte = {},
                                   TypeNiveauDossierSpecial ANiveau = NDS_Societe, bool AStricte = false);
  ~TPersistanceParametresApplicatif() override;

  // "config.xcfg" in the folder of the level (created, with the country folder).
  static TRef<TPersistanceParametresApplicatif> CreateConfigXcfg(IDossierSpecial* ADossierSpecial,
                                                                 TypeNiveauDossierSpecial ANiveau,
                                                                 const std::string& ASousDossier,
                                                                 IRecuperateurConfiguration* ARecuperateur,
                                                                 bool AStricte = false);
  // The program's name (and "_" + the switch "ForcerSuffixeVORIApp") in the data folder.
  static TRef<TPersistanceParametresApplicatif> CreateNomExecutable(IDossierSpecial* ADossierSpecial,
                                                                    IRecuperateurConfiguration* ARecuperateur,
                                                                    bool AStricte = false);
  // The files those two read.
  static std::string FichierConfigXcfg(IDossierSpecial* ADossierSpecial, TypeNiveauDossierSpecial ANiveau,
                                       const std::string& ASousDossier);
  static std::string FichierNomExecutable(IDossierSpecial* ADossierSpecial);
  static TRef<TPersistanceParametresApplicatif> CreateFichier(const std::string& AFichier,
                                                              IRecuperateurConfiguration* ARecuperateur,
                                                              const std::string& AVersionTexte = {});

  // IPersistanceParametresApplicatif
  TRef<IDOMDocument> GetDocument() override { return FDocument; }
  TypeVersion GetVersion() override;
  bool GetCorrompu() override { return FCorrompu; }
  bool EcrireFichier() override;
  void LireFichier() override;
  IDOMElement GetNodeRoot() override;
  bool AtteindreNoeud(const std::string& aNom, IDOMNode& aNoeud, bool& aModele, std::int32_t& aVersion) override;
  IDOMNode AjouterNoeud(const std::string& aNom, std::int32_t aVersion, bool aRecreer) override;
  void ReInitialiserDocument(bool AConserverAncienFichier) override;
  void EffacerCorruption() override;
  TypeNiveauDossierSpecial GetNiveauDossierSpecial() override { return FNiveau; }
  // IPersistanceParametresApplicatifPartages
  TRef<ITraitementModifExternePersistanceApplicatif> GetTraitementModifExterne() override { return FTraitement; }
  void SetTraitementModifExterne(ITraitementModifExternePersistanceApplicatif* ATraitement) override
  {
    FTraitement = ATraitement;
  }
  bool GetAvecServiceKovalinSurveillance() override { return FServiceSurveillance != nullptr; }
  void SetAvecServiceKovalinSurveillance(bool AAvecServiceKovalin) override;
  void VerifierModifExterne() override;

  const std::string& Fichier() const { return FFichier; }
  // The file is written for its owner alone (0600): settings that hold credentials.
  void DefinirFichierPrive(bool APrive) { FFichierPrive = APrive; }
  // The damaged file's name: "config.xcfg" gives "config.corrompu.xcfg". An earlier copy
  // found there is first renamed with its time ("config.corrompu_2027_03_01_14_05_33.xcfg"),
  // never deleted.
  std::string FichierCorrompu() const;
  // The text the file held when last read (empty without a file): where its nodes lie.
  const std::string& TexteLu() const { return FTexteLu; }
  // Reads AFichier into ADocument as LireFichier does, without the lock and without setting
  // anything aside (a check of the settings, which writes nothing): false when there is no
  // file. AStricte: refusals raise EParametresIncorrects (file, line, column); else
  // Exception. ATexte receives the bytes read.
  static bool LireDocument(const std::string& AFichier, bool AStricte, IDOMDocument& ADocument, std::string& ATexte);
  // Why the last EcrireFichier wrote nothing (the file and the system's error); empty once
  // a write succeeded.
  const std::string& DerniereErreurEcriture() const { return FDerniereErreurEcriture; }

private:
  void InitialiserDocument();
  bool PrendreVerrou();
  void MettreDeCote(const std::string& ARaison);

  TRef<IRecuperateurConfiguration> FRecuperateur;
  TypeNiveauDossierSpecial FNiveau;
  TRef<IDOMDocument> FDocument;
  TRef<IDOMDocument> FModele;
  std::string FFichier;
  std::string FVersionTexte;
  std::unique_ptr<TVerrouNomme> FMutex;
  TRef<ITraitementModifExternePersistanceApplicatif> FTraitement;
  TRef<IServiceKovalin> FServiceSurveillance;
  std::int64_t FDerniereModification = 0;  // nanoseconds; 0: no file
  bool FCorrompu = false;
  bool FFichierPrive = false;
  bool FStricte = false;
  std::string FTexteLu;
  std::string FDerniereErreurEcriture;
};

class TPersistanceInfosServeurAnnexe
{
public:
  // The data folder of an annex server of that kind, kept in the settings of level NDS_Application.
  static std::string GetRepertoireData(TypeGenreApplicationKovalin AApplication);
};
