/*
 * Holds a context's identifier, kind and free text, and picks the identifier at start-up from the
 * argument, the command line or the program's path.
 */
#include "framework/application/ImplContexteExecution.h"

#include "framework/application/EmpreinteMd5.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TContexteExecution)

TContexteExecution::TContexteExecution(std::uint8_t AGenre, const std::string& AIdentifiant)
    : TObjetInterfacable(true), FIdentifiant(AIdentifiant), FGenre(AGenre)
{
}

TRef<IContexteExecution> CreerDepuisLigneDeCommande(const std::string& ACommutateur, std::uint8_t AGenre,
                                                     const std::string& AIdentifiant, bool AGenererSiAbsent,
                                                     bool AFacultatif)
{
  std::string identifiant = AIdentifiant;
  if (identifiant.empty()) TLigneDeCommande::ValeurParam(ACommutateur, identifiant);
  // A switch given with an empty value counts as absent.
  if (identifiant.empty())
  {
    // Upper-casing the path first gives the same identifier however its case was typed. This
    // choice comes before AFacultatif, so with both flags set the result is never nil.
    if (AGenererSiAbsent)
      identifiant = EmpreinteMd5EnGuid(MajusculesInvariantes(TLigneDeCommande::ParamStr(0)));
    else if (AFacultatif)
      return nullptr;
    else
      throw Exception(ImplContexteExecution_RS_ParametresAbsents);
  }
  return TRef<IContexteExecution>(NouveauRef<TContexteExecution>(AGenre, identifiant));
}
