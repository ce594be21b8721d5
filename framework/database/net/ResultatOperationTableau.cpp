/*
 * Accumulates the outcome of an operation run article by article and carries it across the wire.
 * The two exception handlers reduce an exception to a result and hand it to TraiterResultat, which
 * keeps it as a sub-result and files the article's number under errors, cancellations or both, or
 * else counts a success. Serialiser and Deserialiser treat the same fields in the same order, so
 * neither can change without the other.
 */
#include "framework/database/net/ResultatOperationTableau.h"

#include <algorithm>

#include "framework/core/InfoServiceInvocable.h"
#include "framework/database/net/NetXi.h"
#include "framework/database/net/SerialisateursArticle.h"
#include "framework/database/net/XiCS.h"

KV_CLASSE_IMPL_CREABLE(TResultatOperationTableau, &KvCreerObjet<TResultatOperationTableau>)
KV_DECLARER_META_INFO(TResultatOperationTableau)

bool TResultatOperationTableau::EstAnnulation()
{
  if (FNombreSucces != 0 || FNumerosAnnules.empty()) return false;
  // Every failed number must also be a cancelled one: errors {4} with cancellations {4, 7} give
  // True, errors {4, 5} with {4} give False. Without any error the test holds on the empty list.
  return std::all_of(FNumerosEnErreur.begin(), FNumerosEnErreur.end(), [&](std::uint32_t n) {
    return std::find(FNumerosAnnules.begin(), FNumerosAnnules.end(), n) != FNumerosAnnules.end();
  });
}

bool TResultatOperationTableau::TraiterException(const std::exception& AException, std::uint32_t ANumero,
                                                 TypeOptionOperationTableau AOption)
{
  // A result carried by the exception is kept as it is; other exceptions are wrapped in a TErreur
  // of their message. The True returned means that the exception was handled, not that the article
  // succeeded.
  if (TraiterExceptionAvecResultat(AException, ANumero, AOption)) return true;
  TRef<IResultat> erreur = NouveauRef<TErreur>(std::string(AException.what()));
  TraiterResultat(erreur.get(), ANumero, AOption);
  return true;
}

bool TResultatOperationTableau::TraiterExceptionAvecResultat(const std::exception& AException, std::uint32_t ANumero,
                                                             TypeOptionOperationTableau AOption)
{
  const auto* avecResultat = dynamic_cast<const IExceptionAvecResultat*>(&AException);
  if (!avecResultat) return false;
  TRef<IResultat> r = const_cast<IExceptionAvecResultat*>(avecResultat)->GetResultat();
  TraiterResultat(r.get(), ANumero, AOption);
  return true;
}

bool TResultatOperationTableau::TraiterResultat(IResultat* AResultat, std::uint32_t ANumero, TypeOptionOperationTableau AOption)
{
  bool succes = true;
  if (AResultat)
  {
    // Adding this object to its own sub-results would make it contain itself; its error and
    // cancellation states are still examined below.
    if (AResultat != static_cast<IResultat*>(static_cast<IResultatOperationTableau*>(this))) AjouterResultat(AResultat);
    const bool erreur = AResultat->EstErreur();
    const bool annulation = AResultat->EstAnnulation();
    if (erreur || annulation)
    {
      succes = false;
      // A result that is both an error and a cancellation puts its number in both lists, which is
      // what EstAnnulation looks for.
      if (annulation) AjouterAnnulation(ANumero);
      if (erreur)
      {
        AjouterErreur(ANumero);
        if (AOption == OOT_AnnulerSiErreur) AResultat->CreerException()->Lever();
      }
    }
  }
  // A null AResultat skips the whole block above and counts as a success.
  if (succes) ++FNombreSucces;
  return succes;
}

TRef<IResultat> TResultatOperationTableau::ResultatFinal(TypeOptionOperationTableau AOption)
{
  if (AOption == OOT_ContinuerSiErreurRetourSucces || NombreResultats() > 0)
    return TRef<IResultat>(static_cast<IResultatOperationTableau*>(this));
  return {};
}

void TResultatOperationTableau::EcrireNumeros(IFormatter* AFormateur, const std::vector<std::uint32_t>& ANumeros)
{
  // Every ident first: a missing article raises before the list is begun.
  std::vector<std::uint32_t> idents;
  idents.reserve(ANumeros.size());
  for (std::uint32_t n : ANumeros)
  {
    // Without a table the numbers go out as they are. The tolerant branch sends 0 as 0 without a
    // lookup and uses IdentDeNumero in place of the mandatory variant.
    if (!FTable)
      idents.push_back(n);
    else if (FToleranceArticlesAbsents)
      idents.push_back(n == 0 ? 0 : FTable->IdentDeNumero(n));
    else
      idents.push_back(FTable->IdentDeNumeroObligatoire(n));
  }
  AFormateur->WriteInteger(static_cast<std::int32_t>(idents.size()));
  for (std::uint32_t i : idents) AFormateur->WriteCardinal(i);
}

std::vector<std::uint32_t> TResultatOperationTableau::LireNumeros(IFormatter* AFormateur)
{
  const std::int32_t nombre = AFormateur->ReadInteger();
  if (nombre < 0) LeverErreurLectureFlux();
  std::vector<std::uint32_t> numeros;
  // The list grows as idents are really read; nothing is reserved from the received count.
  for (std::int32_t i = 0; i < nombre; ++i)
  {
    const std::uint32_t ident = AFormateur->ReadCardinal();
    numeros.push_back(FTable ? FTable->NumeroDeIdentObligatoire(ident) : ident);
  }
  return numeros;
}

void TResultatOperationTableau::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TResultat::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FTable ? NomPersistanceTable(FTable) : std::string());
  AFormateur->WriteInteger(FNombreSucces);
  EcrireNumeros(AFormateur, FNumerosEnErreur);
  EcrireNumeros(AFormateur, FNumerosAnnules);
}

void TResultatOperationTableau::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TResultat::Deserialiser(AFormateur, AFormat);
  const std::string nom = AFormateur->ReadString();
  // The table must be known before the two lists are read, since LireNumeros translates each ident
  // through it. An empty name means that the sender had no table.
  FTable = nom.empty() ? nullptr : NetXiDuContexte(AFormateur, nom)->Table();
  FNombreSucces = AFormateur->ReadInteger();
  FNumerosEnErreur = LireNumeros(AFormateur);
  FNumerosAnnules = LireNumeros(AFormateur);
}
