// Text journals: lines written into files of one folder, with indentation, an
// on/off switch, a header and a total size limit (the oldest files are deleted
// when a new file starts).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Dates.h"
#include "framework/core/Format.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"

class TCacheFormateurFichierTexte;

KV_RESOURCESTRING(CustomJournal_RS_EcritureImpossible_SS, "Écriture impossible dans le fichier %s : %s")

struct TypeInfosFichier
{
  std::string Nom;  // without folder
  TDateTime Date = 0;
  std::int64_t Taille = 0;
};
using TypeInfosFichiers = std::vector<TypeInfosFichier>;

class ICustomJournal : public virtual IInterface
{
public:
  KV_INTERFACE("{8FB86B1A-D94E-4598-9E4F-1F4998BAE4AF}")
  virtual void Ecrire(const std::string& ATexte) = 0;
  virtual void EcrireFormat(const std::string& AFormat, TArgs AArguments) = 0;
  virtual void Indenter() = 0;
  virtual void Desindenter() = 0;
  virtual bool Actif() = 0;
  virtual void SetActif(bool AValeur) = 0;
  virtual void SetEntete(const std::string& AEntete) = 0;
};

class IAdministrationJournal : public virtual ICustomJournal
{
public:
  KV_INTERFACE("{3D3B7DF5-EEE6-4505-8581-F4B51070238A}")
  virtual std::string Nom() = 0;
  virtual std::string TypeContenu() = 0;
  virtual TypeInfosFichiers ListeFichiers() = 0;
  // ANom is a bare file name without extension; a name with a folder part gives "".
  virtual std::string CheminFichier(const std::string& ANom) = 0;
  virtual std::string NomFichierCourant() = 0;
  virtual void SupprimerFichier(const std::string& ANom) = 0;
  virtual void SetTailleMaxMo(std::int32_t AValeur) = 0;
  virtual std::int32_t ParametreAdministration() = 0;
};

class TCustomJournal : public TObjetInterfacable, public virtual IAdministrationJournal
{
  KV_CLASSE(TCustomJournal, TObjetInterfacable)
  KV_INTERFACES(ICustomJournal, IAdministrationJournal)
  // AFichier: a path whose folder is the journal's folder and whose extension is its files'.
  // AOrdreTri: 0 by name, 1 by date.
  TCustomJournal(const std::string& ANom, const std::string& AFichier, std::int32_t AOrdreTri,
                 bool ACompterReferences, bool AActif, std::int32_t ATailleMaxMo, std::int32_t AParametre);
  ~TCustomJournal() override;

  // ICustomJournal
  void Ecrire(const std::string& ATexte) override;
  void EcrireFormat(const std::string& AFormat, TArgs AArguments) override;
  void Indenter() override { FIndentation += 2; }
  void Desindenter() override
  {
    if (FIndentation > 1) FIndentation -= 2;
  }
  bool Actif() override { return FActif; }
  void SetActif(bool AValeur) override { FActif = AValeur; }
  void SetEntete(const std::string& AEntete) override { FEntete = AEntete; }
  // IAdministrationJournal
  std::string Nom() override { return FNom; }
  std::string TypeContenu() override = 0;
  TypeInfosFichiers ListeFichiers() override;
  std::string CheminFichier(const std::string& ANom) override;
  std::string NomFichierCourant() override { return FFichier; }
  void SupprimerFichier(const std::string& ANom) override;
  void SetTailleMaxMo(std::int32_t AValeur) override { FTailleMaxMo = AValeur; }
  std::int32_t ParametreAdministration() override { return FParametreAdministration; }

  // Deletes the oldest files so that the folder stays within the limit; true when one was deleted.
  bool PurgerTaille();
  std::int32_t Indentation() const { return FIndentation; }
  // The clock of the journal (seconds since the epoch); tests set their own.
  void DefinirHorloge(std::function<std::int64_t()> AHorloge) { FHorloge = std::move(AHorloge); }

protected:
  virtual void EcrireLigne(const std::string& ATexte) = 0;
  // Writes the text as one line into the current file; a failure loses the line and says
  // so in the system journal (never in a journal, which may be this one).
  void EcrireDansFichier(const std::string& ATexte);
  std::int64_t Maintenant() const;

  std::unique_ptr<TCacheFormateurFichierTexte> FCache;
  std::string FFichierCourant;
  std::string FNom;
  std::string FFichier;
  bool FActif = false;
  std::int32_t FTailleMaxMo;
  std::int32_t FParametreAdministration;
  std::int32_t FIndentation = 0;
  std::int32_t FOrdreTri;
  bool FCompterReferences;
  std::string FEntete;
  std::function<std::int64_t()> FHorloge;
};
