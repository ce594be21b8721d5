/*
 * Carries a journal's text to its current file and manages the files of its folder. Ecrire and
 * EcrireFormat pass active text to the derived class's EcrireLigne, and EcrireDansFichier writes a
 * line through a cache that is created on first use. A change of current file prepares the folder
 * and, if the file is new, purges by size. Listing, purging and deleting all derive the folder and
 * extension from FFichier.
 */
#include "framework/application/CustomJournal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "framework/application/CacheFormateurFichierTexte.h"
#include "framework/core/Chaines.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ExceptionCourante.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TCustomJournal)

namespace
{
// The pattern "<folder>/.log" names the folder and the extension of the files.
std::string DossierDe(const std::string& AFichier)
{
  const auto barre = AFichier.find_last_of('/');
  return barre == std::string::npos ? "." : AFichier.substr(0, barre);
}

std::string ExtensionDe(const std::string& AFichier)
{
  const auto barre = AFichier.find_last_of('/');
  const auto point = AFichier.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/journal" has no extension, while
  // "logs/.txt" gives ".txt".
  return point == std::string::npos || (barre != std::string::npos && point < barre) ? std::string()
                                                                                        : AFichier.substr(point);
}
}  // namespace

TCustomJournal::TCustomJournal(const std::string& ANom, const std::string& AFichier, std::int32_t AOrdreTri,
                               bool ACompterReferences, bool AActif, std::int32_t ATailleMaxMo,
                               std::int32_t AParametre)
    : TObjetInterfacable(ACompterReferences), FNom(ANom), FFichier(AFichier), FActif(AActif),
      FTailleMaxMo(ATailleMaxMo), FParametreAdministration(AParametre), FOrdreTri(AOrdreTri),
      FCompterReferences(ACompterReferences)
{
}

TCustomJournal::~TCustomJournal() = default;

std::int64_t TCustomJournal::Maintenant() const { return FHorloge ? FHorloge() : std::time(nullptr); }

void TCustomJournal::Ecrire(const std::string& ATexte)
{
  if (FActif) EcrireLigne(ATexte);
}

void TCustomJournal::EcrireFormat(const std::string& AFormat, TArgs AArguments)
{
  // Tested before formatting, so an inactive journal spends nothing on its arguments.
  if (!FActif) return;
  try
  {
    EcrireLigne(Format(AFormat, AArguments));
  }
  catch (...)
  {
    // A journal never fails its caller; its own failure goes to the system journal.
    SignalerExceptionCouranteJournalSysteme("Ligne de journal non formatée", FNom);
  }
}

void TCustomJournal::EcrireDansFichier(const std::string& ATexte)
{
  try
  {
    // The cache copies the header when it is created, so a later SetEntete does not reach an
    // existing cache. The line ending is added here because the cache writes the header as it
    // stands.
    if (!FCache) FCache = std::make_unique<TCacheFormateurFichierTexte>(FEntete.empty() ? "" : FEntete + "\r\n");
    const std::string courant = NomFichierCourant();
    if (courant != FFichierCourant)
    {
      const auto barre = courant.find_last_of('/');
      // Opening the file creates it but not its folders.
      if (barre != std::string::npos) Fichiers::CreerDossiers(courant.substr(0, barre));
      // Purging before the new file exists means that only the earlier files are counted and can
      // be deleted.
      if (!Fichiers::Existe(courant)) PurgerTaille();
      // Recorded only after the folder is ready: if creating it throws, the next line goes through
      // these steps again.
      FFichierCourant = courant;
    }
    if (!FCache->EcrireLigne(FFichierCourant, ATexte))
      throw EWriteError(CustomJournal_RS_EcritureImpossible_SS, {FFichierCourant, MessageErreurSysteme(errno)});
  }
  catch (...)
  {
    // A lost line is better than a failed caller.
    SignalerExceptionCouranteJournalSysteme("Ligne de journal perdue", FNom);
  }
}

std::string TCustomJournal::CheminFichier(const std::string& ANom)
{
  // The name may come from a remote administrator: it stays inside the folder.
  if (ANom.empty() || ANom.find('/') != std::string::npos || ANom == "." || ANom == "..") return {};
  // With FFichier "logs/.txt", the name "jan" gives "logs/jan.txt".
  return DossierDe(FFichier) + "/" + ANom + ExtensionDe(FFichier);
}

TypeInfosFichiers TCustomJournal::ListeFichiers()
{
  TypeInfosFichiers r;
  const std::string dossier = DossierDe(FFichier);
  const std::string extension = ExtensionDe(FFichier);
  std::vector<std::string> noms;
  Fichiers::Lister(dossier, noms);
  for (const auto& n : noms)
  {
    // The length test comes first because the subtraction would wrap on a name shorter than the
    // extension. An empty extension accepts every name.
    if (n.size() < extension.size() || n.compare(n.size() - extension.size(), extension.size(), extension) != 0)
      continue;
    struct stat s;
    const std::string chemin = dossier + "/" + n;
    // A file that vanished since the listing is skipped, as are folders.
    if (::stat(chemin.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) continue;
    // The file's time is cut to whole milliseconds before the shift: 2 s and 345678901 ns give
    // 2345.
    const std::int64_t ms = static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000 + s.st_mtim.tv_nsec / 1000000 +
                            11644473600000LL;
    TypeInfosFichier info{n, MillisecondesUtcVersDateTime(ms, false), static_cast<std::int64_t>(s.st_size)};
    auto avant = [this](const TypeInfosFichier& A, const TypeInfosFichier& B) {
      return FOrdreTri == 1 ? A.Date < B.Date : A.Nom < B.Nom;
    };
    // Inserting after the equal entries keeps the list sorted at every step and leaves files of
    // the same date in the order they were listed.
    r.insert(std::upper_bound(r.begin(), r.end(), info, avant), info);
  }
  return r;
}

bool TCustomJournal::PurgerTaille()
{
  if (FTailleMaxMo == 0) return false;
  bool supprime = false;
  try
  {
    // Widened before the product, since 2048 times 1048576 no longer fits in 32 bits.
    const std::int64_t limite = static_cast<std::int64_t>(FTailleMaxMo) * 1048576;
    const TypeInfosFichiers liste = ListeFichiers();
    const std::filesystem::path dossier = DossierDe(FFichier);
    std::int64_t total = 0;
    // Read from the end, so the files that sort last are kept first: the newest by date, or the
    // highest by name. A deleted size stays in the total: with a limit of 1 MB, files of 600, 500
    // and 100 KB met in that order leave only the first.
    for (auto it = liste.rbegin(); it != liste.rend(); ++it)
    {
      total += it->Taille;
      if (total > limite)
      {
        std::error_code ec;
        if (std::filesystem::remove(dossier / it->Nom, ec)) supprime = true;
      }
    }
  }
  catch (...)
  {
    // The next file start tries again.
    SignalerExceptionCouranteJournalSysteme("Purge du journal interrompue", FNom);
  }
  return supprime;
}

void TCustomJournal::SupprimerFichier(const std::string& ANom)
{
  const std::string chemin = CheminFichier(ANom);
  if (chemin.empty()) return;
  if (FCache && MinusculesInvariantes(FCache->NomFichier()) == MinusculesInvariantes(chemin))
  {
    // Dropping the cache closes the file; otherwise later lines would go on into the deleted one.
    // The cleared name makes the next line go through the folder and purge steps again.
    FCache.reset();
    FFichierCourant.clear();
  }
  // The error code form keeps a missing file or a refused deletion from throwing.
  std::error_code ec;
  std::filesystem::remove(chemin, ec);
}
