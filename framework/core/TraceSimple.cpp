/*
 * Filters trace lines by level and appends them to each trace's file. Constructors and the
 * destructor keep a shared list of live traces, which ParNom searches and LibererTout empties.
 * Tracer and FormatterEtTracer test the level, then hand the text to EcrireLigne, which makes the
 * folder if needed, adds date and indentation, rotates the file and appends. Formatting and
 * writing failures go to the system journal instead of the caller.
 */
#include "framework/core/TraceSimple.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "framework/core/Dates.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/RotationFichiers.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TTraceSimple)

namespace
{
std::mutex g_verrouListe;
std::vector<TTraceSimple*>& ListeTraces()
{
  static std::vector<TTraceSimple*> l;
  return l;
}
}  // namespace

TTraceSimple::TTraceSimple(const std::string& aNomTrace, const std::string& aNomFichier, bool aTraceDatee,
                           std::int32_t aNbNiveaux, bool aTracesDeControle)
    : FNomTrace(aNomTrace), FNomFichierTrace(aNomFichier), FNbNiveaux(aNbNiveaux), FTraceDatee(aTraceDatee),
      FTracesControle(aTracesDeControle)
{
  std::lock_guard<std::mutex> v(g_verrouListe);
  ListeTraces().push_back(this);
}

TTraceSimple::~TTraceSimple()
{
  // Done before taking the list lock, so the closing line is written without holding up other
  // users of the list.
  Desactiver(this);
  std::lock_guard<std::mutex> v(g_verrouListe);
  auto& l = ListeTraces();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

TTraceSimple* TTraceSimple::ParNom(const std::string& aNomTrace)
{
  std::lock_guard<std::mutex> v(g_verrouListe);
  for (TTraceSimple* t : ListeTraces())
    if (t->FNomTrace == aNomTrace) return t;
  return nullptr;
}

void TTraceSimple::LibererTout()
{
  for (;;)
  {
    TTraceSimple* t;
    {
      std::lock_guard<std::mutex> v(g_verrouListe);
      if (ListeTraces().empty()) return;
      // The pointer is taken under the lock but deleted after its release: the destructor takes
      // the same non-recursive mutex and removes the entry, which is what ends this loop.
      t = ListeTraces().back();
    }
    delete t;
  }
}

void TTraceSimple::Activer(TTraceSimple* ATrace, std::int32_t aNiveau)
{
  if (!ATrace) return;
  const std::int32_t ancien = ATrace->FNiveauActivation;
  // Stored before the notification, so an override that reads Niveau() sees the new level.
  ATrace->FNiveauActivation = aNiveau;
  ATrace->NotifierChangementNiveau(ancien, aNiveau);
}

void TTraceSimple::Desactiver(TTraceSimple* ATrace)
{
  // Level 0 returns early, so a second call, or the destructor after Desactiver, writes no second
  // closing line.
  if (!ATrace || ATrace->FNiveauActivation == 0) return;
  if (ATrace->FTracesControle && ATrace->FNiveauActivation >= 1) ATrace->EcrireLigne("Trace désactivée.");
  ATrace->FNiveauActivation = 0;
}

void TTraceSimple::Effacer(TTraceSimple* ATrace)
{
  // The result is ignored: a missing file is no error, and the next line written creates it again.
  if (ATrace) std::remove(ATrace->GetNomFichier().c_str());
}

void TTraceSimple::Indenter(TTraceSimple* ATrace)
{
  if (ATrace) ATrace->FNiveauIndentation += 2;
}

void TTraceSimple::Desindenter(TTraceSimple* ATrace)
{
  // Steps are of 2, so this test stops surplus calls at 0.
  if (ATrace && ATrace->FNiveauIndentation > 1) ATrace->FNiveauIndentation -= 2;
}

void TTraceSimple::Tracer(TTraceSimple* ATrace, const std::string& aTrace, std::int32_t aNiveau)
{
  // At activation level 2, lines of level 1 and 2 pass and level 3 is dropped. The second test
  // keeps an inactive trace silent even for a line of level 0.
  if (ATrace && ATrace->FNiveauActivation >= aNiveau && ATrace->FNiveauActivation > 0) ATrace->EcrireLigne(aTrace);
}

void TTraceSimple::FormatterEtTracer(TTraceSimple* ATrace, std::string_view aFormatTrace, TArgs aArgs,
                                     std::int32_t aNiveau)
{
  // Tested before formatting, so a filtered line costs no formatting and cannot fail on its
  // arguments.
  if (!ATrace || ATrace->FNiveauActivation < aNiveau || ATrace->FNiveauActivation <= 0) return;
  std::string ligne;
  try
  {
    ligne = Format(aFormatTrace, aArgs);
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("Ligne de trace non formatée", ATrace->FNomTrace);
    return;
  }
  ATrace->EcrireLigne(ligne);
}

void TTraceSimple::TracerSi(TTraceSimple* ATrace, const std::string& aTrace, bool aCond, std::int32_t aNiveau)
{
  if (aCond) Tracer(ATrace, aTrace, aNiveau);
}

void TTraceSimple::NotifierChangementNiveau(std::int32_t AAncien, std::int32_t ANouveau)
{
  // Activating again at the same level writes nothing; going from 0 to 2 writes "Trace activée
  // (2).".
  if (!FTracesControle || AAncien == ANouveau) return;
  EcrireLigne(ANouveau <= 0 ? std::string("Trace désactivée.") : Format("Trace activée (%d).", {ANouveau}));
}

void TTraceSimple::EcrireLigne(const std::string& ATexte)
{
  try
  {
    const std::string fichier = GetNomFichier();
    // An empty file name turns writing off without reporting an error.
    if (fichier.empty()) return;
    if (!Fichiers::Existe(fichier))
    {
      // The folder is looked at only when the file is missing. A bare name or one directly under
      // the root, such as "/a.log", has no folder to make.
      const auto p = fichier.find_last_of('/');
      // A folder that cannot be made fails the write below, which reports it.
      if (p != std::string::npos && p > 0) Fichiers::CreerDossiers(fichier.substr(0, p));
    }
    // The clamp matters because a negative count cast to size_t would ask for a huge string.
    const std::string indentation(static_cast<std::size_t>(std::max(FNiveauIndentation, 0)), ' ');
    const std::string ligne = FTraceDatee ? Format("%s : %s%s\r\n", {MaintenantLocalEnTexte(), indentation, ATexte})
                                          : Format("%s%s\r\n", {indentation, ATexte});
    // Comes after the line is built, since its full size, with date, indentation and line end, is
    // passed on, and before the append.
    TournerSiNecessaire(fichier, ligne.size());
    if (!Fichiers::AjouterExclusif(fichier, ligne))
      throw EWriteError(TraceSimple_RS_EcritureImpossible_SS, {fichier, MessageErreurSysteme(errno)});
  }
  catch (...)
  {
    // The trace is lost, not its caller.
    SignalerExceptionCouranteJournalSysteme("Ligne de trace perdue", FNomTrace);
  }
}
