// The result of one operation applied to many articles of a table: how many succeeded,
// which numbers failed and which were cancelled, with the individual results as
// sub-results. It crosses the wire with its numbers as idents, so that the receiving
// peer finds its own articles.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "framework/core/Resultat.h"

class TXiClientServeur_;

KV_ENUM(TypeOptionOperationTableau, std::uint8_t, OOT_AnnulerSiErreur, OOT_ContinuerSiErreur,
        OOT_ContinuerSiErreurRetourSucces)

class IResultatOperationTableau : public virtual IResultat
{
public:
  KV_INTERFACE("{936599E3-72BD-4AD9-BECD-C4E00036497F}")
  virtual std::int32_t NombreSucces() = 0;
  virtual std::vector<std::uint32_t> NumerosEnErreur() = 0;
  virtual std::vector<std::uint32_t> NumerosAnnules() = 0;
  virtual std::int32_t NombreErreurs() = 0;
};

class IEditionResultatOperationTableau : public virtual IInterface
{
public:
  KV_INTERFACE("{FB5F824E-473C-45BC-8232-07B779DB1D13}")
  // The exception's result, or an error of its message, handled as TraiterResultat; True.
  virtual bool TraiterException(const std::exception& AException, std::uint32_t ANumero, TypeOptionOperationTableau AOption) = 0;
  // False when the exception carries no result.
  virtual bool TraiterExceptionAvecResultat(const std::exception& AException, std::uint32_t ANumero,
                                            TypeOptionOperationTableau AOption) = 0;
  // True when the article counts as a success. An error under OOT_AnnulerSiErreur raises
  // the result's exception once recorded.
  virtual bool TraiterResultat(IResultat* AResultat, std::uint32_t ANumero, TypeOptionOperationTableau AOption) = 0;
  // This object, or nullptr for a plain success.
  virtual TRef<IResultat> ResultatFinal(TypeOptionOperationTableau AOption) = 0;
  virtual void AjouterSucces(std::span<const std::uint32_t> ANumeros) = 0;
  virtual void AjouterErreur(std::uint32_t ANumero) = 0;
  virtual void AjouterAnnulation(std::uint32_t ANumero) = 0;
  virtual void AjouterSousResultat(IResultat* AResultat) = 0;
  virtual void SetToleranceArticlesAbsents(bool AValeur) = 0;
  virtual void SetTable(TXiClientServeur_* ATable) = 0;
};

class TResultatOperationTableau : public TResultat,
                                  public virtual IResultatOperationTableau,
                                  public virtual IEditionResultatOperationTableau
{
  KV_CLASSE(TResultatOperationTableau, TResultat)
  KV_INTERFACES(IResultatOperationTableau, IEditionResultatOperationTableau)
  explicit TResultatOperationTableau(TArgCompte AArg = {true}) : TResultat(AArg) {}
  // ATable: borrowed; outlives the result on this side.
  explicit TResultatOperationTableau(TXiClientServeur_* ATable) : FTable(ATable) {}

  // IResultat
  bool EstErreur() override { return !FNumerosEnErreur.empty(); }
  bool EstAnnulation() override;

  // IResultatOperationTableau
  std::int32_t NombreSucces() override { return FNombreSucces; }
  std::vector<std::uint32_t> NumerosEnErreur() override { return FNumerosEnErreur; }
  std::vector<std::uint32_t> NumerosAnnules() override { return FNumerosAnnules; }
  std::int32_t NombreErreurs() override { return static_cast<std::int32_t>(FNumerosEnErreur.size()); }

  // IEditionResultatOperationTableau
  bool TraiterException(const std::exception& AException, std::uint32_t ANumero, TypeOptionOperationTableau AOption) override;
  bool TraiterExceptionAvecResultat(const std::exception& AException, std::uint32_t ANumero,
                                    TypeOptionOperationTableau AOption) override;
  bool TraiterResultat(IResultat* AResultat, std::uint32_t ANumero, TypeOptionOperationTableau AOption) override;
  TRef<IResultat> ResultatFinal(TypeOptionOperationTableau AOption) override;
  void AjouterSucces(std::span<const std::uint32_t> ANumeros) override
  {
    FNombreSucces += static_cast<std::int32_t>(ANumeros.size());
  }
  void AjouterErreur(std::uint32_t ANumero) override { FNumerosEnErreur.push_back(ANumero); }
  void AjouterAnnulation(std::uint32_t ANumero) override { FNumerosAnnules.push_back(ANumero); }
  void AjouterSousResultat(IResultat* AResultat) override { AjouterResultat(AResultat); }
  void SetToleranceArticlesAbsents(bool AValeur) override { FToleranceArticlesAbsents = AValeur; }
  void SetTable(TXiClientServeur_* ATable) override { FTable = ATable; }

  TXiClientServeur_* Table() const { return FTable; }

  // After the inherited content: the table's name, the successes and the two lists as
  // idents. Without a table the numbers cross unchanged.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  void EcrireNumeros(IFormatter* AFormateur, const std::vector<std::uint32_t>& ANumeros);
  std::vector<std::uint32_t> LireNumeros(IFormatter* AFormateur);

  std::int32_t FNombreSucces = 0;
  std::vector<std::uint32_t> FNumerosEnErreur;
  std::vector<std::uint32_t> FNumerosAnnules;
  TXiClientServeur_* FTable = nullptr;
  bool FToleranceArticlesAbsents = false;
};
