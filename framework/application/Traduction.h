// Run-time translation of resource strings. A language module (ModuleLangue.h), chosen
// by the program's ".lng" file beside it, becomes the process's resource module; the
// dictionary built from it and from the listed resource strings answers every
// LoadResString in the preferred languages of the calling thread. Remote calls carry
// the caller's languages as annex data, applied to the serving thread during the call.
// A program opts in with ActiverTraduction; the module is refreshed through the HTTP
// executor the transport installs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/application/ModuleLangue.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/CodeLangueCourante.h"
#include "framework/core/GestionDonneesAnnexes.h"
#include "framework/core/Serialisation.h"

KV_RESOURCESTRING(Traduction_RS_ModuleIntrouvable, "Module de ressource introuvable")
KV_RESOURCESTRING(Traduction_RS_InstallationIncorrecte,
                  "Installation incorrecte : impossible de charger le module de ressources.")
KV_RESOURCESTRING(Traduction_RS_CleEnDoublon_S, "La clé de traduction %s est en doublon.")

inline constexpr std::uint16_t LANGUE_FRANCAIS_NEUTRE = 0x000C;

struct TypeDefinitionLangue
{
  std::uint16_t IdLangue = 0;
  std::uint16_t IdLangueNeutre = 0;
  bool SeuleLangueDeCetteLangueNeutre = false;
  std::string Description;
  bool Actif = false;
};
using TypeDefinitionsLangues = std::vector<TypeDefinitionLangue>;

// The executor of the refresh's HTTP requests; the HTTP layer installs it at start-up.
using TypeFabriqueExecuteurHttp = std::function<TRef<IExecuteurRequetesHttp>()>;
void DefinirFabriqueExecuteurHttpTraduction(TypeFabriqueExecuteurHttp AFabrique);

class TModuleDeRessources
{
public:
  explicit TModuleDeRessources(std::string ANomFichier) : FNomFichier(std::move(ANomFichier)) {}
  const std::string& NomFichier() const { return FNomFichier; }
  // The module read from its file (read on the first call; AAppelantProprietaire: the
  // caller takes it and the next call reads the file again); nullptr when unreadable.
  std::shared_ptr<const TModuleLangue> Handle(bool AAppelantProprietaire);
  // The module becomes the process's resource module.
  void AttacherATousLesModules();
  // Fetches "<prefix><file name>" unless the local file's MD5 matches the published
  // ".md5"; the file is replaced atomically. True when up to date or replaced.
  bool MettreAJour(const std::string& APrefixe);

private:
  std::string FNomFichier;
  std::shared_ptr<const TModuleLangue> FDernierHandle;
};

// The process's resource module (nullptr before one is attached).
std::shared_ptr<const TModuleLangue> ModuleDeRessourcesAttache();
void AttacherModuleDeRessources(std::shared_ptr<const TModuleLangue> AModule);

// The language configuration of the program: the module chosen and the language.
class TChangementDeLangue
{
public:
  // AFichierConfiguration: empty for the program's own ".lng".
  explicit TChangementDeLangue(const std::string& AFichierConfiguration = {});
  // Refreshes, checks the version and attaches the language module.
  bool ChargerModuleDeRessources();
  const std::string& NomFichierDll() const { return FNomFichierDll; }
  const std::string& CheminMiseAJour() const { return FCheminMiseAJour; }
  std::uint16_t LangueChoisie() const { return FLangue; }
  const TypeDefinitionsLangues& DefinitionsLangues() const { return FDefinitionsLangues; }

private:
  std::string FNomFichierDll;
  std::string FCheminMiseAJour;
  std::uint16_t FLangue = 0;
  TypeDefinitionsLangues FDefinitionsLangues;
};

// The languages the program can show: those of the language configuration that
// ActiverTraduction loaded (empty before, or without translation).
TypeDefinitionsLangues GetDefinitionsLangues();
// Writes AValeur (a language identifier) as the value named ANom of the language
// settings key "\Software\Kovalin\Locales" (the registry of SystemeHote.h, whose machine and
// user hives are the instance's). False when it could not be written: the registry is then
// as it was. Never raises.
bool EcrireValeurLocales(bool AMachine, const std::string& ANom, std::uint16_t AValeur);

class IPersonnalisationTraductions : public virtual IInterface
{
public:
  KV_INTERFACE("{A35DF146-8576-4B6C-9356-0EA39E5B0831}")
  virtual void PersonnaliserTraduction(std::string& ATexte, std::uint16_t AIdLangue) = 0;
};

class IDictionnaireTraductions : public virtual IInterface
{
public:
  KV_INTERFACE("{78D992CA-0BA9-4117-9B85-4B7B3A511AAF}")
  virtual TListeLangues GetLangues() = 0;
  virtual TListeLangues GetLanguesEvaluees() = 0;
  // Empty for an unknown key (remembered without texts).
  virtual std::string TraductionCle(const std::string& ACle) = 0;
  // AIdRessource: the position of the resource string in the program's list, from 1.
  virtual std::string TraductionRessource(std::uintptr_t AModule, std::uint32_t AIdRessource) = 0;
  virtual void PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation, std::uint16_t AIdLangue) = 0;
  virtual bool EstCharge() = 0;
};

// One resource string in every language of the dictionary.
class TChaineMultilingue
{
public:
  explicit TChaineMultilingue(std::size_t ANombreLangues)
      : FTraductions(ANombreLangues), FDefinies(ANombreLangues), FTraductionsInit(ANombreLangues), FPersonnalisees(ANombreLangues)
  {
  }
  bool GetTraductionDeLangue(std::size_t AIndiceLangue, std::string& AValeur) const;
  void SetTraductionDeLangue(std::size_t AIndiceLangue, std::string AValeur);
  std::string GetTraduction(const std::vector<std::size_t>& AIndicesLangues, bool AAjouterPrefixe) const;
  // True on the first call only.
  bool Referencer() { return !std::exchange(FDejaReferencee, true); }
  void SetPrefixe(std::string APrefixe) { FPrefixe = std::move(APrefixe); }
  void PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation, std::size_t AIndiceLangue, std::uint16_t AIdLangue);

private:
  std::vector<std::string> FTraductions;
  std::vector<bool> FDefinies;
  std::vector<std::string> FTraductionsInit;
  std::vector<bool> FPersonnalisees;
  std::string FPrefixe;
  bool FDejaReferencee = false;
};

class TDictionnaireTraductions : public TObjetInterfacable, public virtual IDictionnaireTraductions
{
  KV_CLASSE(TDictionnaireTraductions, TObjetInterfacable)
  KV_INTERFACES(IDictionnaireTraductions)
  // AModule: the resource module (nullptr raises "Installation incorrecte…"); AChaines:
  // the program's resource strings (its map); ANomFichierDrcACharger: an extra map file.
  TDictionnaireTraductions(std::shared_ptr<const TModuleLangue> AModule, const std::vector<const TResourceString*>& AChaines,
                           const std::string& ANomFichierDrcACharger, bool AAjouterPrefixe);
  ~TDictionnaireTraductions() override;

  TListeLangues GetLangues() override;
  TListeLangues GetLanguesEvaluees() override;
  std::string TraductionCle(const std::string& ACle) override;
  std::string TraductionRessource(std::uintptr_t AModule, std::uint32_t AIdRessource) override;
  void PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation, std::uint16_t AIdLangue) override;
  bool EstCharge() override;
  // The text when the key is known (LoadResString keeps the built-in text otherwise).
  bool TrouverTraduction(const std::string& ACle, std::string& ATexte);
  bool LangueDevAjoutee() const { return FLangueDevAjoutee; }

private:
  TChaineMultilingue& Prendre(const std::string& ACle);
  void LireChaines(std::size_t AIndiceLangue, const std::string& ATexte);
  void LireCarte(const std::string& ATexte, std::uintptr_t AModule);
  void Referencer(const std::string& ACle, std::uintptr_t AModule, std::uint32_t AId, const std::string* ATexteFrancais);
  std::vector<std::size_t> IndicesEvalues() const;

  std::mutex FSectionCritique;
  std::unordered_map<std::string, std::unique_ptr<TChaineMultilingue>> FDictParCle;
  std::unordered_map<std::uint64_t, TChaineMultilingue*> FDictParModuleEtIdRessource;
  bool FAjouterPrefixe;
  TListeLangues FLangues;
  std::size_t FIndiceLangueParDefaut = 0;
  bool FLangueDevAjoutee = false;
};

class TSingletonDictionnaireTraductions
{
public:
  // Built once, on the thread that enabled the translation, from the attached module;
  // nullptr elsewhere before that and for good after a failure.
  static TRef<IDictionnaireTraductions> GetDictionnaire();
  static void SetNomFichierDrcACharger(const std::string& ANom);
  // Forgets the dictionary (tests, and the program's end).
  static void Liberer();
};

// The program's use of the translation: resource strings go through the dictionary and
// the application's build fails with "Installation incorrecte…" when there is none.
// AFichierConfiguration: empty for the program's own ".lng".
void ActiverTraduction(const std::string& AFichierConfiguration = {});
// The translation of one resource string (LoadResString's lookup), false to keep the built-in text.
bool TraduireResourceString(const TResourceString& ARessource, std::string& ATexte);

// The caller's languages as annex data of remote calls.
class TGestionDonneesAnnexesPreferencesLinguistiques : public TObjetSerialisable, public virtual IGestionDonneesAnnexes
{
  KV_CLASSE(TGestionDonneesAnnexesPreferencesLinguistiques, TObjetSerialisable)
  KV_INTERFACES(IGestionDonneesAnnexes)
  // Read from a partner, it lives through references only.
  explicit TGestionDonneesAnnexesPreferencesLinguistiques(TArgCompte = TArgCompte{true}) : TObjetSerialisable(TArgCompte{true}) {}
  // Nothing is written or read with option 16.
  void EcrireDonneesAnnexes(IFormatter* AFormateur, std::int32_t AOptions) override;
  TRef<ITransactionBackendServices> LireDonneesAnnexes(IFormatter* AFormateur, const TContexteAppel& AAppel) override;
};

class TTransactionBackendServicesPreferencesLinguistiques : public TObjetInterfacable, public virtual ITransactionBackendServices
{
  KV_CLASSE(TTransactionBackendServicesPreferencesLinguistiques, TObjetInterfacable)
  KV_INTERFACES(ITransactionBackendServices)
  explicit TTransactionBackendServicesPreferencesLinguistiques(TListeLangues ALangues)
      : TObjetInterfacable(true), FLangues(std::move(ALangues))
  {
  }
  // The thread takes the received languages; Fin gives it its own back.
  std::int32_t Debut(IJournalInvocationsServices* AJournal) override;
  void Fin(bool ASucces) override;

private:
  TListeLangues FLangues;
  TListeLangues FSauvegarde;
  bool FCommence = false;
};
