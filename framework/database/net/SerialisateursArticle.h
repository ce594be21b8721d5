// Parameter serialisers that let a remote call carry table data between peers that each
// hold their own copy of a base: an article's content (in its net table's on-disk
// record), an article number (as the article's ident, since numbers are local to a copy)
// and a number whose table is chosen by a genre parameter coupled with it.
//
// Tables are named by their persistence's name. A serialiser read from a description,
// or one that meets its net table for the first time, finds the net table of that name
// in the formatter's serialisation context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/SerialisateurParametre.h"

class IFormatter;
class TNetXi;
class TXiClientServeur_;

KV_RESOURCESTRING(SerialisateursArticle_RS_TableInconnue_S, "Table \"%s\" inconnue du contexte de sérialisation")
KV_RESOURCESTRING(SerialisateursArticle_RS_TableSansPersistance_S, "La table %s n'a pas de persistance nommée")

// The name of a table's persistence; raises when the table has none.
std::string NomPersistanceTable(TXiClientServeur_* ATable);
// The net table registered under ANom in the formatter's serialisation context.
TNetXi* NetXiDuContexte(IFormatter* AFormateur, const std::string& ANom);

class TSerialisateurArticle : public TSerialisateurParametre, public virtual ISerialisateurValeurEquivalente
{
  KV_CLASSE(TSerialisateurArticle, TSerialisateurParametre)
  KV_INTERFACES(ISerialisateurValeurEquivalente)
  explicit TSerialisateurArticle(TArgCompte);
  // ATable: borrowed; outlives the serialiser.
  explicit TSerialisateurArticle(TXiClientServeur_* ATable);

  TConteneurParametre* CreerConteneur(const std::string& ANom) override;
  void LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer) override;
  void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
  void ViderValeur(void* ADestination, bool ALiberer) override;
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;
  std::int32_t GetTaille() override;
  std::int32_t GetAlignement() override;
  bool EstGere() override;
  bool EstFlottant() override;
  std::size_t TailleValeur() override;
  std::size_t AlignementValeur() override;
  void InitialiserValeur(void* AValeur) override;
  void FinaliserValeur(void* AValeur) override;
  std::int64_t TailleMinimaleFlux(bool) override { return 1; }

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // The table's content serialiser: the C++ value is the article's record.
  ISerialisateurParametre* SerialisateurEquivalent() override { return FSerialisateurContenu.get(); }

  TXiClientServeur_* Table() const { return FTable; }

private:
  ISerialisateurParametre& Contenu() const;
  TNetXi& NetTable(IFormatter* AFormateur);

  TXiClientServeur_* FTable = nullptr;
  TRef<ISerialisateurParametre> FSerialisateurContenu;
  TNetXi* FNetTable = nullptr;
};

// A Cardinal article number of Table, sent as the article's ident (0 stays 0).
class TSerialisateurNumeroArticle : public TSerialisateurParametreRaw, public virtual ISerialisateurValeurEquivalente
{
  KV_CLASSE(TSerialisateurNumeroArticle, TSerialisateurParametreRaw)
  KV_INTERFACES(ISerialisateurValeurEquivalente)
  explicit TSerialisateurNumeroArticle(TArgCompte);
  explicit TSerialisateurNumeroArticle(TXiClientServeur_* ATable);

  bool EnBloc() const override { return false; }
  // A number without article raises EExceptionArticleInexistant, before anything is written.
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  // An ident no article bears raises EExceptionArticleInexistant.
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // A Cardinal's: the C++ value is the number.
  ISerialisateurParametre* SerialisateurEquivalent() override { return FCardinal.get(); }

  TXiClientServeur_* Table() const { return FTable; }

private:
  TXiClientServeur_* FTable = nullptr;
  TRef<ISerialisateurParametre> FCardinal;
};

// A Cardinal article number whose table is Tables[genre], the genre being the first byte
// of the parameter coupled with this one. Sent as the genre byte, then the ident (or the
// number itself when the genre has no table).
class TSerialisateurNumeroEtGenreArticle : public TSerialisateurParametreRaw, public virtual ISerialisateurValeurEquivalente
{
  KV_CLASSE(TSerialisateurNumeroEtGenreArticle, TSerialisateurParametreRaw)
  KV_INTERFACES(ISerialisateurValeurEquivalente)
  explicit TSerialisateurNumeroEtGenreArticle(TArgCompte);
  // Entries may be nullptr.
  explicit TSerialisateurNumeroEtGenreArticle(std::vector<TXiClientServeur_*> ATables);

  bool EnBloc() const override { return false; }
  std::int64_t TailleMinimaleFlux(bool) override { return 5; }
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  ISerialisateurParametre* SerialisateurEquivalent() override { return FCardinal.get(); }

  const std::vector<TXiClientServeur_*>& Tables() const { return FTables; }

private:
  TXiClientServeur_* TableDuGenre(std::uint8_t AGenre) const;

  std::vector<TXiClientServeur_*> FTables;
  TRef<ISerialisateurParametre> FCardinal;
};
