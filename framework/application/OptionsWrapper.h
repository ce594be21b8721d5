// Options wrappers: a group of dynamic options (a record held in a global) bound
// to a property set, so that the group is saved to and read from an XML file or
// node and compared with its defaults. Every declared wrapper reads its group's
// file during the program's initialisation.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/core/Proprietes.h"
#include "framework/core/TypeInfo.h"

struct TDeclGroupeOptions;

KV_RESOURCESTRING(OptionsWrapper_RS_QuestionLectureFichier_S,
                  "Voulez-vous lire le fichier xml (%s) d'options alors que le logiciel a été compilé en mode release\r\n"
                  "et que le fichier xml ne contient pas forcément les options de production ?")
KV_RESOURCESTRING(OptionsWrapper_RS_OrdinalHorsBornes_S, "Valeur hors bornes pour l'option %s")

enum TypeModeLiaison : std::uint8_t { mlInitWrapper, mlValidWrapper };

// What a property set cannot say about an option: its description and, for
// enumerations and sets, the names of the values.
struct TAutreInfo
{
  std::string Description;
  std::string NomType;
  std::vector<std::string> NomsValeurs;
  std::int64_t PremierOrdinal = 0;
};

class TOptionsWrapper : public TObject
{
  KV_CLASSE(TOptionsWrapper, TObject)
  TOptionsWrapper();
  ~TOptionsWrapper() override;

  // Binds every option of the group in the given mode.
  virtual void Lier(TypeModeLiaison AMode) = 0;

  void Bind(const std::string& APathProp, std::int32_t* AVal, const std::int32_t* AValDef, const std::string& ADescr,
            TypeModeLiaison AMode);
  void Bind(const std::string& APathProp, std::uint32_t* AVal, const std::uint32_t* AValDef,
            const std::string& ADescr, TypeModeLiaison AMode);
  void Bind(const std::string& APathProp, std::int64_t* AVal, const std::int64_t* AValDef, const std::string& ADescr,
            TypeModeLiaison AMode);
  void Bind(const std::string& APathProp, double* AVal, const double* AValDef, const std::string& ADescr,
            TypeModeLiaison AMode);
  void Bind(const std::string& APathProp, std::string* AVal, const std::string* AValDef, const std::string& ADescr,
            TypeModeLiaison AMode);
  void Bind(const std::string& APathProp, bool* AVal, const bool* AValDef, const std::string& ADescr,
            TypeModeLiaison AMode);
  // A one-byte enumeration, stored as its ordinal; ATypeInfoEnum nil: no value names.
  void BindEnum(const std::string& APathProp, std::uint8_t* AVal, const std::uint8_t* AValDef,
                const std::string& ADescr, PTypeInfo ATypeInfoEnum, TypeModeLiaison AMode);
  void BindSet(const std::string& APathProp, void* AVal, const void* AValDef, const std::string& ADescr,
               std::int32_t ATaille, PTypeInfo ATypeInfoSetof, TypeModeLiaison AMode);

  void Vider();
  void Initialiser();
  void Valider();
  // The group's file in the program's internal folder.
  std::string FichierSauvegarde() const;
  bool FromFile(const std::string& ANom = {});
  void ToFile();
  void ToXmlNode(IDOMNode ANodePere);
  void FromXMLNode(IDOMNode ANode);
  void DeleteFile();
  std::int32_t NombreOptions() const;
  std::int32_t GetNbOptions() const { return NombreOptions(); }
  // An empty nested set in the values and in the defaults, where no property has that name.
  void AddSubTree(const std::string& ANomClef);

  TProprietes& ValeurOptions() { return FValeurOptions; }
  TProprietes& ValeursParDefaut() { return FValeursParDefaut; }
  const TAutreInfo* AutreInfo(const std::string& APathProp) const;
  const std::string& NomOptions() const { return FNomOptions; }

  // Wrapper classes read at start-up, as factories.
  using TypeClasseOptionsWrapper = std::unique_ptr<TOptionsWrapper> (*)();
  static void Declarer(TypeClasseOptionsWrapper AClasse);
  // Reads each declared group's file, then forgets the declarations.
  static void LireFichiersDeclares();
  // A program that always reads its option files, parameters or not (the console,
  // started from a desktop without any), sets it before its build; by default a
  // program without parameters asks first.
  static void DefinirLectureSansQuestion(bool ASansQuestion);
  // Where a file that could not be read is moved aside: "<name>.corrompu.<extension>".
  static std::string FichierMisDeCote(const std::string& AFichier);

protected:
  void AjouterInfo(const std::string& APathProp, const std::string& ADescr, PTypeInfo AType);

  TProprietes FValeurOptions;
  TProprietes FValeursParDefaut;
  std::map<std::string, TAutreInfo> FAutresInfos;
  std::string FNomOptions;
};

// A wrapper over a group declared as a table of fields.
class TOptionsWrapperTable : public TOptionsWrapper
{
  KV_CLASSE(TOptionsWrapperTable, TOptionsWrapper)
  explicit TOptionsWrapperTable(const TDeclGroupeOptions& AGroupe);
  void Lier(TypeModeLiaison AMode) override;

protected:
  // Binds a record of the group other than its global (a copy the derived class
  // holds): not initialised here, the derived class calls Initialiser once its record exists.
  TOptionsWrapperTable(const TDeclGroupeOptions& AGroupe, void* AEnregistrement);

private:
  const TDeclGroupeOptions& FGroupe;
  void* FEnregistrement;
};

class TOptionsWrapperLibrairies : public TOptionsWrapperTable
{
  KV_CLASSE(TOptionsWrapperLibrairies, TOptionsWrapperTable)
  TOptionsWrapperLibrairies();
};

class TOptionsWrapperCommunProduits : public TOptionsWrapperTable
{
  KV_CLASSE(TOptionsWrapperCommunProduits, TOptionsWrapperTable)
  TOptionsWrapperCommunProduits();
};
