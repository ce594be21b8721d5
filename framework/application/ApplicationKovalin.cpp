/*
 * Drives a program's phases from Execute, which turns a failed phase into a report and reaches
 * Finaliser whatever happened before. The objects the phases share live in one extension
 * dictionary: the constructor registers what the caller supplies, Initialiser adds the services,
 * Finaliser removes those and the destructor removes the rest. The getters read that dictionary,
 * so what they find depends on the current phase. The exit status is kept apart, in a variable of
 * the whole process.
 */
#include "framework/application/ApplicationKovalin.h"

#include <errno.h>
#include <sys/prctl.h>
#include <syslog.h>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplListePersistanceParametresApplicatif.h"
#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Format.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/core/GestionGlobaleEvenements.h"
#include "framework/core/GestionIcu.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Registre.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "framework/core/SystemeHote.h"
#include "platform/core/Fichiers.h"
#include "platform/core/JournalSysteme.h"

KV_CLASSE_IMPL(TApplicationKovalin)

namespace
{
// Stays 0 until something sets it, and the last call wins: a status set for a failed finish
// replaces the one set for a failed run.
int g_codeSortie = 0;

std::string NomSansDossierNiExtension(const std::string& AChemin)
{
  // Without a slash, npos + 1 wraps to 0 and the whole string is kept.
  std::string nom = AChemin.substr(AChemin.find_last_of('/') + 1);
  const auto point = nom.find_last_of('.');
  // Only the last extension goes: "/opt/relay.old.bin" gives "relay.old". A leading dot is not an
  // extension, so ".relay" stays whole.
  if (point != std::string::npos && point > 0) nom.erase(point);
  return nom;
}
}  // namespace

int CodeSortieApplication() { return g_codeSortie; }
void DefinirCodeSortieApplication(int ACode) { g_codeSortie = ACode; }

TApplicationKovalin::TApplicationKovalin(IInformationApplication* AInformationApplication,
                                         IContexteExecution* AContexteExecution, bool AOrdreStrictSuppressions)
{
  CalculerRestrictionsApiWindows();
  const auto& parametres = ParametresPlateforme();
  FNom = parametres.empty() ? std::string() : NomSansDossierNiExtension(parametres[0]);
  // The dictionary comes from a singleton and is not owned: this object keeps a pointer and never
  // deletes it, which is why the destructor has to remove its registrations one by one.
  FDictionnaireExtensions = &TSingletonDictionnaireExtensions::GetDictionnaireExtensions(AOrdreStrictSuppressions);
  if (AInformationApplication)
  {
    // During construction a virtual call stops at this class, so an override of AjouterExtension
    // in a derived class does not see the registrations made here. The same holds for the removals
    // in the destructor.
    AjouterExtension(IInformationApplication::IID, AInformationApplication);
    if (AContexteExecution) AjouterExtension(IContexteExecution::IID, AContexteExecution);
  }
  // Registered even without an information object; Initialiser reads it back when it builds the
  // special folders.
  TRef<ISurchargeRepertoiresWindows> surcharge(NouveauRef<TSurchargeRepertoireWindows>());
  AjouterExtension(ISurchargeRepertoiresWindows::IID, surcharge);
}

TApplicationKovalin::~TApplicationKovalin()
{
  SupprimerExtension(ISurchargeRepertoiresWindows::IID);
  SupprimerExtension(IContexteExecution::IID);
  SupprimerExtension(IInformationApplication::IID);
  // Runs last, once the extensions above have been withdrawn from the dictionary.
  TClasseFinalisable::FinaliserTout(cfFinalisationPrecoce);
}

void TApplicationKovalin::Execute()
{
  // Decides only whether Executer runs. Finaliser is called even after a failed Initialiser, so it
  // must cope with a build that stopped halfway.
  bool initialise = false;
  try
  {
    try
    {
      Initialiser();
      initialise = true;
    }
    catch (const Exception& e)
    {
      SignalerErreurInitialisation(e.ClassType(), e.Message());
    }
    if (initialise)
    {
      try
      {
        Executer();
      }
      catch (const Exception& e)
      {
        // The handler receives the exception first, and the report follows even when there is one.
        // If either throws, the outer catch still runs the finish.
        if (ExisteGestionnaireExceptionApplication()) GererExceptionApplication(this, e, "Exécution");
        SignalerErreurExecution(e.ClassType(), e.Message());
      }
    }
  }
  catch (...)
  {
    // Another kind of exception, or one from a report: the finish still runs.
    try
    {
      Finaliser();
    }
    catch (const Exception& e)
    {
      SignalerErreurFinalisation(e.ClassType(), e.Message());
    }
    // The inner catch has ended, so this rethrows the exception that interrupted the phases, not
    // one that Finaliser raised and that was reported just above.
    throw;
  }
  // Kept outside the first try: a failure here would otherwise reach its catch and run Finaliser a
  // second time.
  try
  {
    Finaliser();
  }
  catch (const Exception& e)
  {
    SignalerErreurFinalisation(e.ClassType(), e.Message());
  }
}

void TApplicationKovalin::AjouterExtension(const TGUID& AGuid, TInterfaceDonnee AExtension)
{
  FDictionnaireExtensions->AjouterExtension(AGuid, AExtension);
}

void TApplicationKovalin::AjouterExtensions(const std::vector<TGUID>& AGuids, TInterfaceDonnee AExtension)
{
  FDictionnaireExtensions->AjouterExtensions(AGuids, AExtension);
}

void TApplicationKovalin::SupprimerExtension(const TGUID& AGuid) { FDictionnaireExtensions->SupprimerExtension(AGuid); }

TRef<IInformationApplication> TApplicationKovalin::GetInformationApplication() const
{
  return FDictionnaireExtensions->GetExtension<IInformationApplication>();
}

TRef<IDossierSpecial> TApplicationKovalin::GetDossierSpecial() const
{
  return FDictionnaireExtensions->GetExtension<IDossierSpecial>();
}

bool TApplicationKovalin::TryGetInformationApplication(TRef<IInformationApplication>& AInformation) const
{
  return FDictionnaireExtensions->TryGetExtension(AInformation);
}

bool TApplicationKovalin::TryGetContexteExecution(TRef<IContexteExecution>& AContexte) const
{
  return FDictionnaireExtensions->TryGetExtension(AContexte);
}

bool TApplicationKovalin::TryGetDossierSpecial(TRef<IDossierSpecial>& ADossier) const
{
  return FDictionnaireExtensions->TryGetExtension(ADossier);
}

TRef<ISurchargeRepertoiresWindows> TApplicationKovalin::GetSurchargeRepertoiresWindows() const
{
  return FDictionnaireExtensions->GetExtension<ISurchargeRepertoiresWindows>();
}

TRef<IGestionGlobaleEvenements> TApplicationKovalin::GetGestionGlobaleEvenements() const
{
  return FDictionnaireExtensions->GetExtension<IGestionGlobaleEvenements>();
}

TGestionnaireInvocateursMultiples& TApplicationKovalin::GestionnaireInvocateursMultiples() const
{
  // The reference returned outlives the temporary TRef, so callers depend on the registration that
  // Initialiser makes and Finaliser withdraws; do not keep it past the finish.
  return GetGestionGlobaleEvenements()->GestionnaireInvocateursMultiples();
}

void TApplicationKovalin::AfficherAide(const std::string&) {}

std::string TApplicationKovalin::TitreAide(const std::string&) { return {}; }

namespace
{
// A write killed in the middle (a crash, a kill -9) left its temporary file beside the
// file it was replacing: the program's folders are swept once, at start. A writer still
// running elsewhere (another of our programs) keeps its file.
void SupprimerEcrituresInterrompues(IDossierSpecial* ADossier)
{
  std::size_t supprimes =
      Fichiers::SupprimerTemporairesAbandonnes(ADossier->DossierSpecial(BDS_DonneesCommunes, NDS_Societe, 0, {}));
  const std::string registre = TRegistreXml::CheminFichier();
  // Cutting at the last slash turns the registry file's path into its folder: "/a/b/r.xml" gives
  // "/a/b". Both counts are added so that one notice covers the two sweeps.
  supprimes += Fichiers::SupprimerTemporairesAbandonnes(registre.substr(0, registre.find_last_of('/')), 0);
  if (supprimes > 0)
    EcrireJournalSysteme(program_invocation_short_name, LOG_NOTICE,
                         Format("%d fichier(s) temporaire(s) d'écritures interrompues supprimé(s)", {supprimes}));
}
}  // namespace

void TApplicationKovalin::Initialiser()
{
  // The kernel keeps 15 characters of a thread's name. A console program's console
  // is the terminal it was started from: there is none to ask for.
  ::prctl(PR_SET_NAME, "Thread principal", 0, 0, 0);

  TRef<IInformationApplication> information;
  if (TryGetInformationApplication(information))
  {
    TRef<IContexteExecution> contexte;
    // The result is ignored because the context is optional; the special folders then receive a
    // null pointer.
    TryGetContexteExecution(contexte);
    TRef<ISurchargeRepertoiresWindows> surcharge = GetSurchargeRepertoiresWindows();
    // Special folders registered earlier are kept, and the sweep below works on whichever object
    // the dictionary holds. The sweep comes after this step because it needs that object.
    if (!FDictionnaireExtensions->Connait(IDossierSpecial::IID))
    {
      TRef<IDossierSpecial> dossier(NouveauRef<TDossierSpecial>(information.get(), contexte.get(), surcharge.get()));
      AjouterExtension(IDossierSpecial::IID, dossier);
    }
    SupprimerEcrituresInterrompues(GetDossierSpecial().get());
  }
  // From here on the services are registered with or without an information object. Finaliser
  // withdraws them in the opposite order.
  TRef<IGestionIcu> icu(NouveauRef<TGestionIcu>(true));
  AjouterExtension(IGestionIcu::IID, icu);
  TRef<IGestionGlobaleEvenements> evenements(NouveauRef<TGestionGlobaleEvenements>());
  AjouterExtension(IGestionGlobaleEvenements::IID, evenements);
  TRef<IListePersistanceParametresApplicatif> liste(NouveauRef<TListePersistanceParametresApplicatif>());
  AjouterExtension(IListePersistanceParametresApplicatif::IID, liste);
}

void TApplicationKovalin::Finaliser()
{
  SupprimerExtension(IListePersistanceParametresApplicatif::IID);
  TRef<IGestionGlobaleEvenements> evenements;
  // Listeners are told of the closing while the events, ICU and special folder extensions are
  // still registered, so this must stay ahead of their removal. The lookup is a Try because
  // Initialiser may have failed before registering the events.
  if (FDictionnaireExtensions->TryGetExtension(evenements))
    evenements->GestionnaireInvocateursMultiples().GetInvocateur<TNotifFermetureApplication>().Invoquer();
  SupprimerExtension(IGestionGlobaleEvenements::IID);
  SupprimerExtension(IGestionIcu::IID);
  SupprimerExtension(IDossierSpecial::IID);
}
