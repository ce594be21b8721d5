/*
 * Limits how many presence requests are accepted per second and keeps a daily HTML log of the
 * connections. The limiter counts the requests of the current second, records each saturation in a
 * table and can then refuse everything for a delay that depends on the security level. The log's
 * timer, set from the same kind of level, regularly appends a block made of the limiter's
 * saturation table and the engine's address table. The timer's callback holds a pointer to the log
 * object, so it is cancelled on destruction. Files past the retention period are removed at
 * construction and whenever a new day's file is begun.
 */
#include "relay/security/SuiviConnexionsBlacklistage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "framework/core/Dates.h"
#include "framework/core/EchecsEcriture.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FragmentSgml.h"
#include "framework/core/Path.h"
#include "framework/database/Xi.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"
#include "relay/security/BlackListageClientServeur.h"
#include "relay/security/TablesBlacklistage.h"

KV_CLASSE_IMPL(TLimitationDemandeDePresence)
KV_CLASSE_IMPL(TGestionLogBlackListage)

// Saturations, unique by moment, most recent first.
class TXiEvenementLimitationDemandeDePresence : public TXi<TypeEvenementLimitationDemandeDePresence>
{
public:
  TXiEvenementLimitationDemandeDePresence()
  {
    // The operands are reversed to put the latest first: with A at 10 and B at 9, the result is -1
    // and A comes before B. Equal moments give 0, which the unique index treats as a duplicate.
    FHeure = &CreerIndex(true, [](const TypeEvenementLimitationDemandeDePresence& A,
                                  const TypeEvenementLimitationDemandeDePresence& B, std::int32_t) {
      return B.HeureEvenement.Valeur < A.HeureEvenement.Valeur ? -1 : (B.HeureEvenement.Valeur > A.HeureEvenement.Valeur ? 1 : 0);
    });
  }
  TIndexComparaison<TypeEvenementLimitationDemandeDePresence>& Heure() const { return *FHeure; }

private:
  TIndexComparaison<TypeEvenementLimitationDemandeDePresence>* FHeure = nullptr;
};

namespace
{
constexpr const char* FIN_LIGNE = "\r\n";
constexpr double JOUR_UNIX = 25569.0;  // 1970-01-01 as a date-time

std::tm Local(std::time_t AInstant)
{
  std::tm l{};
  localtime_r(&AInstant, &l);
  return l;
}

std::string Formater(const std::tm& A, const char* AFormat)
{
  // Wide enough for the formats used here, whose longest result has 10 characters. strftime leaves
  // the buffer undefined when the result does not fit, so a longer format needs a larger one.
  char t[64];
  std::strftime(t, sizeof t, AFormat, &A);
  return t;
}

// A local date-time's fields, read as they stand.
std::tm Champs(TDateTime ADate)
{
  // The half second rounds to the nearest second, since a fraction of a day is rarely exact. For
  // 25570.5, 1.5 days give 129600 seconds, read as noon on the second day. gmtime_r is used
  // because the value is already local: localtime_r would shift it again.
  const auto secondes = static_cast<std::time_t>((ADate.Valeur - JOUR_UNIX) * 86400.0 + 0.5);
  std::tm r{};
  gmtime_r(&secondes, &r);
  return r;
}

std::time_t InstantDeTick(std::int64_t ATick)
{
  const std::int64_t utc1601 = TickCountVersUtc(ATick);
  // Moves the origin from 1601 to 1970, then goes from milliseconds to seconds: 11644473605000
  // gives 5.
  return static_cast<std::time_t>((utc1601 - 11644473600000LL) / 1000);
}

// Each cell draws its left edge and only the last column, in the "borddroit" classes, draws the
// right one, so neighbouring cells do not double their borders. The class names are repeated in
// the tables built below.
const char* const STYLE[] = {
    ".titre {border-left: 1px solid black; border-top: 1px solid black; border-bottom: 1px solid black;}",
    ".titreborddroit {border-left: 1px solid black; border-top: 1px solid black; border-right: 1px solid black; "
    "border-bottom: 1px solid black;}",
    ".contenu, .contenuborddroit, .contenubordgauche {border-bottom: 1px solid #999999;}",
    ".contenu {border-left: 1px solid #999999;}",
    ".contenubordgauche {border-left: 1px solid black;}",
    ".contenuborddroit {border-left: 1px solid #999999; border-right: 1px solid black;}",
    ".body, .titre, .titreborddroit, .contenu, .contenuborddroit, .contenubordgauche {font-family: Verdana, Arial, "
    "Helvetica, sans-serif; font-size: 10px;}",
};
}  // namespace

std::string HeureLocaleSuivi(std::time_t AInstant) { return Formater(Local(AInstant), "%H:%M:%S"); }
std::string DateCourteSuivi(std::time_t AInstant) { return Formater(Local(AInstant), "%d/%m/%Y"); }

// ---------------------------------------------------------------------------

TLimitationDemandeDePresence::TLimitationDemandeDePresence()
    : FDateSortieLimitationSignalerPresence(MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false)),
      FTableEvenementLimitationDemandeDePresence(std::make_unique<TXiEvenementLimitationDemandeDePresence>())
{
}

// Reads the clock once and passes it on, so the second counted and the end of the limitation are
// judged from the same instant.
bool TLimitationDemandeDePresence::AutoriserSignalerPresence() { return AutoriserSignalerPresence(MaintenantUtcMillisecondes()); }

// At level 2 (200 per second, delay 5), the first 200 requests of a second pass. The 201st is
// refused, recorded, and starts five seconds in which all are refused. At level 1 (1000, delay 0),
// the refusals stop as soon as the next second begins.
bool TLimitationDemandeDePresence::AutoriserSignalerPresence(std::int64_t AMaintenantUtcMs)
{
  const TDateTime maintenant = MillisecondesUtcVersDateTime(AMaintenantUtcMs, false);
  if (FSignalerPresenceEnLimitation)
  {
    // The comparison is strict, so a request arriving exactly at the end of the delay is examined
    // again.
    if (maintenant.Valeur < FDateSortieLimitationSignalerPresence.Valeur) return false;
    FSignalerPresenceEnLimitation = false;
    // Starts the count afresh; otherwise a limitation ending in a second with the same stored
    // number would find the count still above the maximum.
    FNombreSignalerPresenceDansSecondeCourante = 0;
  }
  // Only the low 16 bits are kept, which is enough to notice the passage from one second to the
  // next. The number is tested for equality only, so its return to 0 after 65535 does no harm
  // there.
  const auto seconde = static_cast<std::uint16_t>((AMaintenantUtcMs / 1000) & 0xFFFF);
  if (seconde != FSecondeCourantePourSignalerPresence)
  {
    FSecondeCourantePourSignalerPresence = seconde;
    FNombreSignalerPresenceDansSecondeCourante = 0;
  }
  if (FNombreSignalerPresenceDansSecondeCourante < FNombreSignalerPresenceParSecondeMaximum)
  {
    ++FNombreSignalerPresenceDansSecondeCourante;
    return true;
  }
  // The first refusal of a saturation records it; the others of the same one do not.
  if (FNombreSignalerPresenceDansSecondeCourante == FNombreSignalerPresenceParSecondeMaximum)
  {
    // Takes the count one past the maximum, so the equality above holds for a single refusal and
    // the saturation is recorded once.
    ++FNombreSignalerPresenceDansSecondeCourante;
    AjouterEvenementLimitation(maintenant);  // a moment already recorded is refused by the table
  }
  // With a zero delay no limitation begins, and the count alone refuses until the second changes.
  if (FDelaiLimitationPourLesDemandesDePresenceEnSecondes > 0)
  {
    FSignalerPresenceEnLimitation = true;
    // Both ends from milliseconds by the same conversion: the end is met exactly.
    FDateSortieLimitationSignalerPresence = MillisecondesUtcVersDateTime(
        AMaintenantUtcMs + static_cast<std::int64_t>(FDelaiLimitationPourLesDemandesDePresenceEnSecondes) * 1000, false);
  }
  return false;
}

// Defined in this file because the table's class is complete only here, and destroying the table
// needs its full definition.
TLimitationDemandeDePresence::~TLimitationDemandeDePresence() = default;

void TLimitationDemandeDePresence::AppliquerNiveauSecurite(std::int32_t ANiveau)
{
  // One row per level from 1 to 4: requests accepted per second, then seconds of refusal after a
  // saturation. Higher levels accept fewer and refuse for longer.
  static constexpr std::uint32_t valeurs[4][2] = {{1000, 0}, {200, 5}, {100, 20}, {50, 30}};
  // An unknown level keeps the limits already in force, and protects the table from an index
  // outside its four rows.
  if (ANiveau < 1 || ANiveau > 4) return;
  FNombreSignalerPresenceParSecondeMaximum = valeurs[ANiveau - 1][0];
  FDelaiLimitationPourLesDemandesDePresenceEnSecondes = valeurs[ANiveau - 1][1];
}

void TLimitationDemandeDePresence::AjouterEvenementLimitation(TDateTime AHeure)
{
  FTableEvenementLimitationDemandeDePresence->Ajouter(TypeEvenementLimitationDemandeDePresence{AHeure});
}

std::vector<double> TLimitationDemandeDePresence::ListeEvenementsLimitationDemandeDePresence() const
{
  std::vector<double> r;
  TIndexXi::TPosition p;
  auto& index = FTableEvenementLimitationDemandeDePresence->Heure();
  // A position numbered 0 marks the end of the index, so an empty table gives an empty list. The
  // dates come out most recent first.
  for (index.Premier(p); p.Numero != 0; index.Suivant(p))
    r.push_back(FTableEvenementLimitationDemandeDePresence->Ligne(p.Numero)->HeureEvenement.Valeur);
  return r;
}

std::string TLimitationDemandeDePresence::ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence() const
{
  const std::vector<double> dates = ListeEvenementsLimitationDemandeDePresence();
  // No saturation, no table: the log block then has just an empty line in its place.
  if (dates.empty()) return {};
  std::string r = "<BR><TABLE cellspacing=\"0\" cellpadding=\"0\" width=300px>";
  r += "<TR><TD COLSPAN=2 class=titreborddroit>Saturation du serveur sur le réseau local</TD></TR>";
  for (const double d : dates)
  {
    const std::tm c = Champs(TDateTime(d));
    r += "<TR><TD class=contenubordgauche >" + Formater(c, "%d/%m/%Y") + "</TD><TD class=contenuborddroit>" +
         Formater(c, "%H:%M:%S") + "</TD></TR>";
  }
  return r + "</TABLE><BR>";
}

// ---------------------------------------------------------------------------

std::string TBlackListageClientServeur::ProduireChainePourAffichageHTMLBlackListIP()
{
  // Done before the walk, so the table shows what remains after the purge and the index is not
  // changed while it is being followed.
  PurgerBlackList();
  std::string r = "<TABLE cellspacing=\"0\" cellpadding=\"0\">";
  r += "<TR align=center>";
  r += "<TD class=titre width=74px>Heure</TD>";
  r += "<TD class=titre width=240px>IP</TD>";
  r += "<TD class=titre width=34px>Etat</TD>";
  r += "<TD class=titre width=48px>Nb. sus.</TD>";
  r += "<TD class=titreborddroit width=48px>Points</TD>";
  r += "</TR>";
  TIndexXi::TPosition p;
  for (FTableBlackListageCSIP->Age().Premier(p); p.Numero != 0; FTableBlackListageCSIP->Age().Suivant(p))
  {
    const TypeIPPosteConnecte& e = *FTableBlackListageCSIP->Ligne(p.Numero);
    // The machine identifier is the client's own text.
    std::string ip = e.IP.EnChaine();
    if (!e.IdentifiantMachine.empty()) ip += " - " + e.IdentifiantMachine;
    r += "<TR>";
    r += "<TD class=contenubordgauche>" + HeureLocaleSuivi(InstantDeTick(e.TickcountDernierEvenement)) + "</TD>";
    // The text is encoded because a character such as "&" in the machine identifier would
    // otherwise be read as markup by the browser.
    r += "<TD class=contenu>" + EncoderEntitesSgml(ip, true) + "</TD>";
    // Both branches open the cell and leave it open; the next line closes it for either one.
    r += e.EnBlackListe ? "<TD align=\"center\" bgcolor=\"#FF0000\" class=contenu>S" : "<TD class=contenu>&nbsp;";
    r += "</TD>";
    r += "<TD align=\"center\" class=contenu>" + std::to_string(e.NombreSuspension) + "</TD>";
    r += "<TD align=\"center\" class=contenuborddroit>" + std::to_string(e.PointBlackList) + "</TD>";
    r += "</TR>";
  }
  return r + "</TABLE>";
}

// ---------------------------------------------------------------------------

TGestionLogBlackListage::TGestionLogBlackListage(std::function<std::int32_t()> ANiveau, TBlackListageClientServeur* AMoteur,
                                                 TLimitationDemandeDePresence* ALimitation, const std::string& ARepertoire,
                                                 const std::string& ASousDossier, IBoucleEvenements* ABoucle,
                                                 THorlogeDate AHorloge)
    : TObjetInterfacable(false),
      FNiveau(std::move(ANiveau)),
      FMoteur(AMoteur),
      FLimitation(ALimitation),
      FRepertoire(ARepertoire),
      FSousDossier(ASousDossier),
      FBoucle(ABoucle),
      FHorloge(std::move(AHorloge))
{
  // Runs last, once the folder and the clock it uses are set. No timer is started here: that waits
  // for ReglerMinuterie.
  PurgerSuivi();
}

// The scheduled callback captures this object, so it must not remain in the loop after the object
// is gone.
TGestionLogBlackListage::~TGestionLogBlackListage() { Annuler(); }

namespace
{
// "yyyy-mm-dd.log": a file of the follow-up, dated by its name.
bool NomDeJourSuivi(const std::string& ANom)
{
  static constexpr char cForme[] = "dddd-dd-dd.log";
  // sizeof counts the final zero, hence the minus one: the name must have exactly 14 characters,
  // which also keeps the loop below within the pattern.
  if (ANom.size() != sizeof cForme - 1) return false;
  // Each "d" of the pattern stands for a digit and the other characters for themselves. Only the
  // shape is checked, not whether the month and day exist.
  for (std::size_t i = 0; i < ANom.size(); ++i)
    if (cForme[i] == 'd' ? (ANom[i] < '0' || ANom[i] > '9') : ANom[i] != cForme[i]) return false;
  return true;
}
}  // namespace

void TGestionLogBlackListage::PurgerSuivi()
{
  const std::string dossier = TPath::Combine({FRepertoire, FSousDossier});
  // The names compare as their dates do.
  const std::string limite = Formater(Local(Maintenant() - std::time_t(JOURS_SUIVI_CONSERVES) * 86400), "%Y-%m-%d") + ".log";
  std::error_code e;
  // A missing folder sets the error code and the loop does not start, so the first run needs no
  // special case. An error while advancing ends the walk without raising.
  for (auto i = std::filesystem::directory_iterator(dossier, e); !e && i != std::filesystem::directory_iterator(); i.increment(e))
  {
    const std::string nom = i->path().filename().string();
    std::error_code type;
    // The name is tested first, so other files in the folder are left alone. ENOENT is accepted
    // because another process may have removed the file meanwhile; other failures are reported and
    // the walk goes on.
    if (NomDeJourSuivi(nom) && nom < limite && i->is_regular_file(type) && ::unlink(i->path().c_str()) != 0 && errno != ENOENT)
      SignalerEchecEcriture(i->path().string(), MessageErreurSysteme(errno));
  }
}

void TGestionLogBlackListage::Annuler()
{
  if (!FMinuterie) return;
  // Falls back on the main loop as Programmer does, so the cancellation goes to the loop chosen by
  // the same rule.
  if (IBoucleEvenements* boucle = FBoucle ? FBoucle : BouclePrincipale()) boucle->AnnulerMinuterie(FMinuterie);
  // Zero means that no timer is pending, which makes a second call harmless.
  FMinuterie = 0;
}

void TGestionLogBlackListage::Programmer()
{
  // Cancels first, so at most one timer is pending however often the level is set. It comes before
  // the activity test because going to level 1 must also stop a running timer.
  Annuler();
  if (!FMinuterieActive) return;
  IBoucleEvenements* boucle = FBoucle ? FBoucle : BouclePrincipale();
  if (!boucle) return;
  // The identifier is kept for Annuler. Exceptions are caught inside the callback, so a full disk
  // or a refused folder does not reach the event loop.
  FMinuterie = boucle->ProgrammerMinuterie(FIntervalle, [this] {
    try
    {
      EcrireSuiviConnexions();
    }
    catch (...)
    {
      // Nothing is retried before the next tick.
      SignalerExceptionCouranteJournalSysteme("Suivi des connexions");
    }
  });
}

void TGestionLogBlackListage::ReglerMinuterie()
{
  // Level 1 keeps no periodic log, while level 4 writes three times as often as levels 2 and 3.
  // Any other value returns at once and leaves a running timer as it was. A valid level restarts
  // the interval, even if it has not changed.
  switch (FNiveau())
  {
    case 1: FIntervalle = 1800000; FMinuterieActive = false; break;
    case 2:
    case 3: FIntervalle = 1800000; FMinuterieActive = true; break;
    case 4: FIntervalle = 600000; FMinuterieActive = true; break;
    default: return;
  }
  Programmer();
}

std::string TGestionLogBlackListage::NomFichierDuJour(std::time_t ADate) const
{
  // Named after the local day, in the shape NomDeJourSuivi recognises. Changing the format here
  // without changing the pattern there would stop old files from being purged.
  return TPath::Combine({FRepertoire, FSousDossier, Formater(Local(ADate), "%Y-%m-%d") + ".log"});
}

// The file for the moment 24 hours ago, which is no longer being added to. Its existence is not
// checked.
std::vector<std::string> TGestionLogBlackListage::FichiersAStatistiquer() { return {NomFichierDuJour(Maintenant() - 86400)}; }

void TGestionLogBlackListage::EcrireSuiviConnexions()
{
  // Read once for the file name, the title and the block's time, so a write made at midnight
  // cannot mix two days.
  const std::time_t maintenant = Maintenant();
  const std::string chemin = NomFichierDuJour(maintenant);
  const std::string dossier = chemin.substr(0, chemin.find_last_of('/'));
  if (!Fichiers::CreerDossiers(dossier))
    throw EFCreateError(Format("Impossible de créer le dossier %s (%s)", {dossier, MessageErreurSysteme(errno)}));
  // O_APPEND places each write at the current end of the file, which matters when several
  // processes share the day's file.
  const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw EFOpenError(Format("Impossible d'ouvrir %s (%s)", {chemin, MessageErreurSysteme(errno)}));
  struct TFermeture
  {
    int Fd;
    // Closes the descriptor on every way out, including the exceptions raised below. Closing it
    // also releases the lock.
    ~TFermeture() { ::close(Fd); }
  } fermeture{fd};
  // Other writers wait; our block goes whole after theirs.
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) throw EFOpenError(Format("Impossible de verrouiller %s (%s)", {chemin, MessageErreurSysteme(errno)}));

  struct stat etat{};
  std::string texte;
  auto ligne = [&texte](const std::string& A) { texte += A + FIN_LIGNE; };
  // The size is read under the lock. Read earlier, two writers could both find the file empty and
  // each write the heading.
  if (::fstat(fd, &etat) == 0 && etat.st_size == 0)
  {
    // A file with nothing in it means a new day's log, so the purge runs then and not at each
    // block.
    PurgerSuivi();
    // The UTF-8 byte order mark, which has to be the very first bytes of the file. It tells the
    // browser how to read the accented text.
    texte += "\xEF\xBB\xBF";
    ligne("<HTML>");
    ligne("<head>");
    ligne(" <style>");
    for (const char* regle : STYLE) ligne(regle);
    ligne("</style>");
    ligne("</head>");
    ligne("<BODY class=body>");
    ligne("Suivi des connexions du " + Formater(Local(maintenant), "%Y-%m-%d") + "<BR><BR>");
  }
  ligne("<br><hr align=\"left\" width=\"800px\">" + HeureLocaleSuivi(maintenant) + "<br>");
  ligne(FLimitation ? FLimitation->ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence() : std::string());
  ligne("<table><tr><td width=440px class=body valign=\"top\">Adresses IP connectées");
  // The limiter and the engine are both optional: without one, its part of the page is empty but
  // the surrounding markup stays complete.
  ligne((FMoteur ? FMoteur->ProduireChainePourAffichageHTMLBlackListIP() : std::string()) +
        "</td><td class=body valign=\"top\">");
  ligne("Postes connectés identifiés");
  ligne("</td></tr></table>");

  std::size_t fait = 0;
  // write may take only part of the text, so the loop resumes after the bytes already accepted. An
  // interrupted call is repeated, and a result of zero counts as a failure so that the loop cannot
  // turn forever.
  while (fait < texte.size())
  {
    const ssize_t n = ::write(fd, texte.data() + fait, texte.size() - fait);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError(Format("Écriture impossible dans %s (%s)", {chemin, MessageErreurSysteme(errno)}));
    fait += static_cast<std::size_t>(n);
  }
}
