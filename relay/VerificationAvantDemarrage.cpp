/*
 * Makes a dry run of a server start's settings and turns the outcome into an exit status. The
 * library options and the channel key are read first, then an application, a context and a folder
 * set yield the paths of three settings files, each loaded and passed to its own check. Refusals
 * from both stages go through one lambda that writes the message and raises a shared flag, and
 * that flag alone picks the status returned at the end.
 */
#include "relay/VerificationAvantDemarrage.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "framework/application/ImplContexteExecution.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/OptionsWrapper.h"
#include "framework/application/ParametresIncorrects.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/Format.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/transport/I_Chiffreur.h"
#include "relay/CodesSortiePonteral.h"
#include "relay/SignalementOperateur.h"
#include "relay/VerificationParametresRelais.h"

KV_RESOURCESTRING(VerificationAvantDemarrage_RS_FichierLu_S, "Paramètres lus : %s")
KV_RESOURCESTRING(VerificationAvantDemarrage_RS_FichierAbsent_S, "Paramètres absents (valeurs par défaut) : %s")

int VerifierParametresPonteral()
{
  bool refus = false;
  // Reporting and failing are tied together here, so a refusal that is shown also changes the exit
  // status.
  const auto refuser = [&](const std::string& AMessage) {
    EcrireLigneOperateur(2, AMessage);
    refus = true;
  };
  // The library options first, as the factory reads them: a malformed channel key stops a start.
  try
  {
    TOptionsWrapper::LireFichiersDeclares();
    // The key is dropped; the call is made for the exception it raises. After one, the run still
    // goes on to the files.
    CleCanalParDefaut();
  }
  catch (const Exception& e)
  {
    refuser(e.Message());
  }
  TRef<IInformationApplication> information(
      NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_Zororo, true, FRANCE, 0));
  TRef<IContexteExecution> contexte = CreerDepuisLigneDeCommande("Serveur", 0, std::string(), true, false);
  TRef<ISurchargeRepertoiresWindows> surcharge(NouveauRef<TSurchargeRepertoireWindows>());
  // The folders as a start names them, none made.
  TRef<TDossierSpecial> dossier = NouveauRef<TDossierSpecial>(information.get(), contexte.get(), surcharge.get(), false);
  using TypeVerification = TypeVerificationParametres (*)(IDOMElement, const std::string&, std::string_view);
  const struct
  {
    std::string Chemin;
    TypeVerification Verifier;
  } fichiers[] = {
      {TPersistanceParametresApplicatif::FichierConfigXcfg(dossier.get(), NDS_Application, std::string()), VerifierParametresRelais},
      {TPersistanceParametresApplicatif::FichierConfigXcfg(dossier.get(), NDS_Societe, std::string()),
       VerifierParametresAdministration},
      {TPersistanceParametresApplicatif::FichierNomExecutable(dossier.get()), VerifierParametresAdministration},
  };
  // Every value refused in every file, in one run: the operator mends them all at once.
  for (const auto& f : fichiers)
  {
    // The try sits inside the loop so that a file whose reading throws is refused and the next one
    // is still checked.
    try
    {
      TRef<IDOMDocument> document = CreerDocumentDom();
      std::string texte;
      // False here leaves the flag alone: an absent file means defaults, which are no reason to
      // refuse.
      if (!TPersistanceParametresApplicatif::LireDocument(f.Chemin, true, *document, texte))
      {
        std::printf("%s\n", Format(LoadResString(VerificationAvantDemarrage_RS_FichierAbsent_S), {f.Chemin}).c_str());
        continue;
      }
      const TypeVerificationParametres verification = f.Verifier(document->DocumentElement(), f.Chemin, texte);
      std::printf("%s\n", Format(LoadResString(VerificationAvantDemarrage_RS_FichierLu_S), {f.Chemin}).c_str());
      // Warnings bypass the lambda: a file with two unknown nodes and no refusal still ends in OK.
      for (const std::string& avertissement : verification.Avertissements) EcrireLigneOperateur(1, avertissement);
      for (const std::string& r : verification.Refus) refuser(r);
    }
    catch (const EParametresIncorrects& e)
    {
      refuser(e.Message());
    }
  }
  if (refus) return CODE_SORTIE_PARAMETRES;
  std::printf("OK\n");
  return CODE_SORTIE_ARRET;
}
