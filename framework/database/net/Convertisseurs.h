// Version converters of a base, registered by name by the table factories and shared
// by its net tables: post-read converters (run once the whole base is read), post-table
// converters (run after one table class is read) and Cardinal code translators.
// Main-thread objects.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Resultat.h"

KV_RESOURCESTRING(Convertisseurs_RS_TitrePostLecture,
                  "---------------------------------------\r\nCONVERTISSEURS TraiterPostLecture")
KV_RESOURCESTRING(Convertisseurs_RS_TitrePostTable, "Erreurs")
KV_RESOURCESTRING(Convertisseurs_RS_NomInconnu_S, "Convertisseur inconnu : %s")
KV_RESOURCESTRING(Convertisseurs_RS_TranslationEnDouble_D, "Translation déjà présente pour %d")

// The class of a client-server table, as converters name it.
using TClassXiCS = std::type_index;

class IConvertisseurPostLecture : public virtual IInterface
{
public:
  KV_INTERFACE("{6A3B7C8F-2DAA-4215-9293-DA0BCF316013}")
  virtual TRef<IResultat> Convertir() = 0;
};

class IConvertisseurPostTable : public virtual IInterface
{
public:
  KV_INTERFACE("{49DBCA0E-3D3E-442F-8615-5E4E19E2E3C5}")
  virtual TRef<IResultat> ConvertirTable(TClassXiCS AXiClass) = 0;
};

class ITranslateurCardinal : public virtual IInterface
{
public:
  KV_INTERFACE("{358A3FD6-F4DD-4D9A-AE31-524E338B13A7}")
  // An old value already present raises.
  virtual void AjouterTranslation(std::uint32_t AAncienneValeur, std::uint32_t ANouvelleValeur) = 0;
  // 0 for 0 and for an unknown value.
  virtual std::uint32_t Translater(std::uint32_t AAncienneValeur) = 0;
};

class TTranslateurCardinal : public TInterfacedObject, public virtual ITranslateurCardinal
{
  KV_CLASSE(TTranslateurCardinal, TInterfacedObject)
  KV_INTERFACES(ITranslateurCardinal)
  void AjouterTranslation(std::uint32_t AAncienneValeur, std::uint32_t ANouvelleValeur) override;
  std::uint32_t Translater(std::uint32_t AAncienneValeur) override;

private:
  std::unordered_map<std::uint32_t, std::uint32_t> FTranslations;
};

class TDictionnaireConvertisseurs
{
public:
  // The first object registered under a name stays.
  void AjouterConvertisseur(const std::string& ANom, TRef<IInterface> AConvertisseur);
  void AjouterConvertisseurPostTable(const std::string& ANom, TRef<IInterface> AConvertisseur,
                                     const std::vector<TClassXiCS>& AExecuterApres);
  void AjouterTranslateurCardinal(const std::string& ANom);
  // An unknown name raises "Convertisseur inconnu : %s".
  void AjouterTranslation(const std::string& ANom, std::uint32_t AAncienneValeur, std::uint32_t ANouvelleValeur);
  std::uint32_t Translater(const std::string& ANom, std::uint32_t AAncienneValeur);
  bool ContainsKey(const std::string& ANom) const { return FDictionnaire.count(ANom) != 0; }
  void Supprimer(const std::string& ANom) { FDictionnaire.erase(ANom); }

  // A converter that raises does not stop the others: its message joins the result.
  TRef<IResultat> TraiterPostLecture();
  TRef<IResultat> TraiterPostTable(TClassXiCS AXiClass);

private:
  IInterface* Objet(const std::string& ANom) const;

  std::map<std::string, TRef<IInterface>> FDictionnaire;
  std::vector<std::string> FListeConvertisseursPostLecture;
  std::unordered_map<TClassXiCS, std::vector<TRef<IConvertisseurPostTable>>> FConvertisseursPostTable;
};
