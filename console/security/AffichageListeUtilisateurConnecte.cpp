/*
 * Turns the server's list of connected clients into a tree of display rows. Charger fetches the
 * rows and Remplir sorts them so that a relay precedes its clients; AjouterLigne then computes the
 * column texts, and Rattacher finds or creates the parent line. A relay with clients is held in
 * FZororoEnAttente and enters the table when its first client needs it, so the sort order is
 * essential. Column texts and grouping are fixed during this load, so a change of FAvecVersion or
 * FOrdonnerParMode needs a new one. Sorting works on the stored rows.
 */
#include "console/security/AffichageListeUtilisateurConnecte.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"
#include "framework/core/Format.h"
#include "framework/core/ParametresRegionaux.h"

namespace
{
bool EstZororo(const TypeAffUtilisateurConnecte& L) { return L.GenreClient == GAI_Zororo; }

// Programs rather than users: no mode, always "Connecté".
bool EstProgrammeServeur(const TypeAffUtilisateurConnecte& L)
{
  return L.GenreClient == GAI_Zororo || L.GenreClient == GAI_ServeurHttp || L.GenreClient == GAI_ServiceWeb ||
         L.GenreClient == GAI_ClientEchangeData;
}

// Used for the state column: while the server is in exclusive mode, these users are shown as in
// temporary consultation.
bool EstStatutModification(TypeStatutConnexion S) { return S == AutoriseModif || S == AutoriseModifRestreinte; }

// Decides whether a duration is shown: with another status the column stays empty.
bool EstStatutUtilisateurConnecte(TypeStatutConnexion S)
{
  return S == AutoriseModif || S == AutoriseModifRestreinte || S == AutoriseConsult;
}

std::string TexteMode(std::uint8_t AGenre)
{
  // Serves both the mode column and the heading of a mode group, so the two texts agree.
  switch (AGenre)
  {
    case 0: return LoadResString(AffUtilisateurConnecte_RS_Administratif);
    case 1: return LoadResString(AffUtilisateurConnecte_RS_Enseignant);
    case 2: return LoadResString(AffUtilisateurConnecte_RS_VieScolaire);
    default: return LoadResString(AffUtilisateurConnecte_RS_NonDisponible);
  }
}

// The raw bytes of the identifier, not a readable text. They give an order and an equality, enough
// to bring equal gateways together and to serve as a map key.
std::string CleGuid(const TGUID& G) { return std::string(reinterpret_cast<const char*>(&G), sizeof(G)); }

// Reduces a comparison to -1, 0 or 1, so that ComparerContenusPourTri can reverse it by
// multiplying.
std::int32_t Signe(std::int32_t A) { return (A > 0) - (A < 0); }

std::int32_t ComparerTextesLocale(const std::string& A, const std::string& B)
{
  std::int32_t r = 0;
  ComparerChaines(A, B, r);
  return Signe(r);
}

// The remaining part of a duration as the user's long time ("02:00:00").
std::string TexteHeureLongue(double AFractionJour)
{
  // Rounding can reach a full day: 0.999999 day is 86399.91 seconds, rounded to 86400, which would
  // read "24:00:00". The upper limit turns it into "23:59:59". A quarter of a day gives 21600,
  // hence "06:00:00".
  std::int64_t secondes = std::llround(AFractionJour * 86400.0);
  if (secondes < 0) secondes = 0;
  if (secondes >= 86400) secondes = 86399;
  const char sep = ParametresRegionaux()->SeparateurHeure;
  char tampon[32];
  std::snprintf(tampon, sizeof(tampon), "%02d%c%02d%c%02d", static_cast<int>(secondes / 3600), sep,
                static_cast<int>(secondes / 60 % 60), sep, static_cast<int>(secondes % 60));
  return tampon;
}
}  // namespace

TAffichageListeUtilisateurConnecte::TAffichageListeUtilisateurConnecte()
{
  // The row's fields are named by strings here, so renaming one in the row type must be repeated
  // in this call.
  DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
  // TexteColonne subtracts HeureConnexion from this value, so a replacement given to SetMaintenant
  // must use the same clock as the connection times.
  FMaintenant = [] { return MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false); };
}

TAffichageListeUtilisateurConnecte::~TAffichageListeUtilisateurConnecte() = default;

// Goes through Remplir even with a null service or after a failure, so rows of an earlier load do
// not remain.
void TAffichageListeUtilisateurConnecte::Charger(IServiceInfosServeur* AService)
{
  TAffUtilisateurConnecteDynArray lignes;
  bool exclusif = false;
  try
  {
    if (AService) AService->GetInfosClientsConnectes(TypeFiltresAffSession{FAS_ClientExecutable}, exclusif, lignes);
  }
  catch (const std::exception&)
  {
    // The server's failure leaves the list empty.
    lignes.clear();
    // The call may have changed exclusif before it threw, so the last known mode is restored.
    exclusif = FServeurModeExclusif;
  }
  Remplir(exclusif, std::move(lignes));
}

// Takes the rows by value because it sorts them in place.
void TAffichageListeUtilisateurConnecte::Remplir(bool AServeurModeExclusif, TAffUtilisateurConnecteDynArray ALignes)
{
  Vider();
  // Both maps hold line numbers of the table just emptied; kept, they would attach new rows to
  // lines that no longer exist. The waiting relay is dropped for the same reason.
  FLignesModes.clear();
  FLignesZororos.clear();
  FZororoEnAttente = TypeAffUtilisateurConnecte{};
  FAvecZororoEnAttente = false;
  // Set before the rows are added, since the state column depends on it.
  FServeurModeExclusif = AServeurModeExclusif;
  TAffUtilisateurConnecteDynArray& lignes = ALignes;
  // A relay comes just before the clients it relays: its gateway, direct first.
  std::stable_sort(lignes.begin(), lignes.end(), [](const TypeAffUtilisateurConnecte& A, const TypeAffUtilisateurConnecte& B) {
    // For a relay R with clients c1 and c2 on one gateway the order is R, c1, c2, because direct
    // rows come first within a gateway. Kind and identity then order the rest, and rows equal in
    // everything keep the server's order.
    const std::string ga = CleGuid(A.IdentifiantPasserelle), gb = CleGuid(B.IdentifiantPasserelle);
    if (ga != gb) return ga < gb;
    if (A.ConnexionDirecte != B.ConnexionDirecte) return A.ConnexionDirecte;
    if (A.GenreUtilisateur != B.GenreUtilisateur) return A.GenreUtilisateur < B.GenreUtilisateur;
    return A.StrIdentite < B.StrIdentite;
  });
  for (const TypeAffUtilisateurConnecte& l : lignes)
  {
    // The relay's text needs its number of clients before they have been added, so they are
    // counted over the whole list. Other rows skip this pass.
    std::uint32_t clients = 0;
    if (EstZororo(l))
      clients = static_cast<std::uint32_t>(std::count_if(lignes.begin(), lignes.end(), [&](const TypeAffUtilisateurConnecte& c) {
        return !c.ConnexionDirecte && c.IdentifiantPasserelle == l.IdentifiantPasserelle;
      }));
    AjouterLigne(l, clients);
  }
  Rafraichir();
}

// Works on a copy whose display fields are set afresh, whatever the server sent in them.
void TAffichageListeUtilisateurConnecte::AjouterLigne(const TypeAffUtilisateurConnecte& ALigne, std::uint32_t ANombreClients)
{
  TypeAffUtilisateurConnecte l = ALigne;
  l.Visible = true;
  l.Deploye = true;
  l.Deployable = false;
  l.GenreCumul = gcuc_aucun;
  for (std::size_t c = 0; c < NOMBRE_COLONNES_UTILISATEUR_CONNECTE; ++c)
    l.StrAffiche[c] = TexteColonne(l, static_cast<TypeColonneUtilisateurConnecte>(c), ANombreClients);
  // Must follow the loop, as it parses the text just computed for the application column.
  // ComparerColonne sorts on the parsed version.
  if (FAvecVersion) TypeVersion::TryDepuisChaine(l.StrAffiche[TCUC_Appli], l.Version);
  // A relay without clients, or one that is itself relayed, does not wait: it is added below as an
  // ordinary row.
  if (EstZororo(l) && l.ConnexionDirecte && ANombreClients > 0)
  {
    // Shown as the parent of its clients, once for each kind when grouped by kind.
    FZororoEnAttente = l;
    FAvecZororoEnAttente = true;
    return;
  }
  l.Pere = 0;
  // A parent of 0 means the top level; a direct row stays there unless rows are grouped by mode.
  if (!l.ConnexionDirecte || FOrdonnerParMode) Rattacher(l);
  Ajouter(l);
}

// Works in two steps: first the mode heading, when grouping is on, then the relay's line below it.
// ALigne only receives its parent here; AjouterLigne adds it afterwards, so parents get into the
// table before their children.
void TAffichageListeUtilisateurConnecte::Rattacher(TypeAffUtilisateurConnecte& ALigne)
{
  std::uint32_t groupe = 0;
  if (FOrdonnerParMode)
  {
    const auto i = FLignesModes.find(ALigne.GenreUtilisateur);
    if (i != FLignesModes.end())
      groupe = i->second;
    else
    {
      // The first row of a kind creates the heading, and the map returns its line number to the
      // following ones.
      TypeAffUtilisateurConnecte g;
      g.GenreUtilisateur = ALigne.GenreUtilisateur;
      g.GenreCumul = gcuc_mode;
      g.Deployable = true;
      g.Deploye = true;
      g.Visible = true;
      g.StrAffiche[TCUC_Mode] = TexteMode(ALigne.GenreUtilisateur);
      groupe = Ajouter(g);
      FLignesModes[ALigne.GenreUtilisateur] = groupe;
    }
    ALigne.Pere = groupe;
  }
  // A relayed client without its relay in the list stays where it is.
  if (ALigne.ConnexionDirecte || !FAvecZororoEnAttente ||
      !(FZororoEnAttente.IdentifiantPasserelle == ALigne.IdentifiantPasserelle))
    return;
  // A copy, because the waiting relay may be needed again for another kind. With clients of kinds
  // 0, 0 and 1 grouped by mode, it gives two relay lines, one under each heading; without
  // grouping, one line holds all three.
  TypeAffUtilisateurConnecte z = FZororoEnAttente;
  z.Pere = 0;
  if (FOrdonnerParMode)
  {
    // The kind changes but the texts do not: they were computed in AjouterLigne, so each copy
    // shows the relay's total number of clients.
    z.GenreUtilisateur = ALigne.GenreUtilisateur;
    z.Pere = groupe;
  }
  // Without grouping the kind is the relay's own, the same for each of its clients, so they all
  // find one line.
  const auto cle = std::make_pair(CleGuid(z.IdentifiantPasserelle), z.GenreUtilisateur);
  const auto i = FLignesZororos.find(cle);
  if (i != FLignesZororos.end())
  {
    ALigne.Pere = i->second;
    return;
  }
  z.GenreCumul = gcuc_zororo;
  z.Deployable = true;
  z.Deploye = true;
  z.Visible = true;
  const std::uint32_t n = Ajouter(z);
  FLignesZororos[cle] = n;
  ALigne.Pere = n;
}

// Depends on the exclusive mode, the version option and the current time as well as on the row, so
// these must be in place before the rows are loaded.
std::string TAffichageListeUtilisateurConnecte::TexteColonne(const TypeAffUtilisateurConnecte& L,
                                                             TypeColonneUtilisateurConnecte AColonne,
                                                             std::uint32_t ANombreClients) const
{
  const std::string nonDisponible = LoadResString(AffUtilisateurConnecte_RS_NonDisponible);
  switch (AColonne)
  {
    case TCUC_Poste: return L.Poste;
    case TCUC_NomUtil:
      if (EstZororo(L))
      {
        if (ANombreClients == 0) return LoadResString(AffUtilisateurConnecte_RS_ZororoAucuneConnexion);
        if (ANombreClients == 1) return LoadResString(AffUtilisateurConnecte_RS_ZororoUneConnexion);
        return Format(LoadResString(AffUtilisateurConnecte_RS_ZororoConnexions_D), {static_cast<std::int32_t>(ANombreClients)});
      }
      if (L.GenreClient == GAI_ServeurHttp) return LibelleProduitKovalin(L.Produit) + ".net";
      return L.StrIdentite.empty() ? nonDisponible : L.StrIdentite;
    case TCUC_Base:
      if (EstZororo(L)) return "-";
      // Tested before the empty name, since a client's local base has its own text even when
      // StrBase is empty.
      if (L.GenreBaseDemandee == GBD_BaseLocaleClient) return LoadResString(AffUtilisateurConnecte_RS_BaseLocaleClient);
      if (L.StrBase.empty()) return nonDisponible;
      switch (L.GenreBaseDemandee)
      {
        case GBD_BaseAnneePrecedente: return Format(LoadResString(AffUtilisateurConnecte_RS_Annee_S), {L.StrBase});
        case GBD_BaseArchive: return Format(LoadResString(AffUtilisateurConnecte_RS_Archive_S), {L.StrBase});
        case GBD_BaseSauvegarde: return Format(LoadResString(AffUtilisateurConnecte_RS_Sauvegarde_S), {L.StrBase});
        default: return L.StrBase;
      }
    case TCUC_Mode: return EstProgrammeServeur(L) ? std::string("-") : TexteMode(L.GenreUtilisateur);
    case TCUC_EtatCnx:
      // The order of the tests matters: a user who holds exclusive mode must be shown as such
      // before the server's mode is looked at, or a user with modification rights would appear as
      // in temporary consultation.
      if (EstProgrammeServeur(L)) return LoadResString(AffUtilisateurConnecte_RS_Connecte);
      if (L.ModeExclusif) return LoadResString(AffUtilisateurConnecte_RS_ConnecteModeExclusif);
      if (FServeurModeExclusif && EstStatutModification(L.Statut))
        return LoadResString(AffUtilisateurConnecte_RS_ConsultationTemporaire);
      return LibelleStatutConnexion(L.Statut);
    case TCUC_DureeCnx:
    {
      // A time of 0 stands for no known connection time and gives "-"; taken as a date it would
      // produce a duration of many years.
      if (L.HeureConnexion == 0) return "-";
      if (!EstStatutUtilisateurConnecte(L.Statut)) return {};
      double duree = FMaintenant() - L.HeureConnexion;
      // A connection time later than the reference, as with clocks that differ, counts as zero.
      if (duree < 0) duree = 0;
      // The whole part is the number of days and the rest goes to TexteHeureLongue: 2.5 gives 2
      // days and 12 hours.
      const auto jours = static_cast<std::int32_t>(std::floor(duree));
      std::string texte;
      if (jours >= 2)
        texte = Format(LoadResString(AffUtilisateurConnecte_RS_Jours_D), {jours});
      else if (jours == 1)
        texte = Format(LoadResString(AffUtilisateurConnecte_RS_Jour_D), {jours});
      return texte + TexteHeureLongue(duree - jours);
    }
    case TCUC_Appli:
    {
      if (!FAvecVersion) return {};
      const std::size_t p = L.StrVersion.find('-');
      // Keeps the five characters before the first hyphen and what follows: in "ABC 1.2.3-7" the
      // hyphen is at 9, so the text from 4 is "1.2.3-7". With fewer than five characters before
      // it, p - 5 would wrap round, so the whole text is returned.
      return p == std::string::npos || p < 5 ? L.StrVersion : L.StrVersion.substr(p - 5);
    }
  }
  return {};
}

// Returns false, leaving AInfo untouched, for an unknown number and for ordinary rows; group lines
// alone are described.
bool TAffichageListeUtilisateurConnecte::GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo)
{
  const TypeAffUtilisateurConnecte* l = Ligne(ANumero);
  if (!l) return false;
  if (l->GenreCumul == gcuc_zororo)
  {
    // Mode headings take level 1 when present, which pushes relays down to 2.
    const std::int32_t niveau = FOrdonnerParMode ? 2 : 1;
    AInfo.CreateLevel(l->Deploye, niveau, niveau + 1, dcCustom);
    AInfo.OptionsCumul = TypeOptionsCumul{ocDeployable, ocSelectionnable};
    AInfo.Texte = l->StrAffiche[TCUC_NomUtil];
    return true;
  }
  if (l->GenreCumul == gcuc_mode && FOrdonnerParMode)
  {
    AInfo.CreateLevel(l->Deploye, 1, 3, dcLigne);
    // Unlike a relay's line, a mode heading can be unfolded but not selected, as it stands for no
    // session.
    AInfo.OptionsCumul = TypeOptionsCumul{ocDeployable};
    AInfo.Texte = l->StrAffiche[TCUC_Mode];
    return true;
  }
  return false;
}

std::int32_t TAffichageListeUtilisateurConnecte::ComparerColonne(const TypeAffUtilisateurConnecte& A,
                                                                 const TypeAffUtilisateurConnecte& B,
                                                                 TypeColonneUtilisateurConnecte AColonne) const
{
  std::int32_t r = 0;
  switch (AColonne)
  {
    case TCUC_DureeCnx:
      // Later connections (shorter durations) first.
      ComparerDouble(B.HeureConnexion, A.HeureConnexion, r);
      return Signe(r);
    case TCUC_Appli:
      // Product first, then client kind, then version, so versions are compared within one
      // application only.
      if ((r = ComparerTextesLocale(LibelleProduitKovalin(A.Produit), LibelleProduitKovalin(B.Produit))) != 0) return r;
      if ((r = ComparerTextesLocale(NomValeurEnum(A.GenreClient), NomValeurEnum(B.GenreClient))) != 0) return r;
      return FAvecVersion ? Signe(TypeVersion::Comparer(A.Version, B.Version)) : 0;
    default: return ComparerTextesLocale(A.StrAffiche[AColonne], B.StrAffiche[AColonne]);
  }
}

// Compares in turn the headings, the chosen columns and two fixed tie-breakers, and stops at the
// first difference.
std::int32_t TAffichageListeUtilisateurConnecte::ComparerContenusPourTri(const TypeAffUtilisateurConnecte& A,
                                                                         const TypeAffUtilisateurConnecte& B)
{
  // Headings are ordered by their text, whatever columns and directions the user chose.
  if (A.GenreCumul == gcuc_mode && B.GenreCumul == gcuc_mode)
    return ComparerTextesLocale(A.StrAffiche[TCUC_Mode], B.StrAffiche[TCUC_Mode]);
  for (std::size_t i = 0; i < FColonnesTri.size(); ++i)
  {
    // GetSensTri counts from 1, so column 0 asks for direction 1. The first two columns have a
    // direction of their own; later ones are ascending. With a negative direction a result of 1
    // becomes -1.
    const std::int32_t sens = i < 2 ? GetSensTri(static_cast<std::int32_t>(i) + 1) : 1;
    if (const std::int32_t r = ComparerColonne(A, B, FColonnesTri[i]) * (sens < 0 ? -1 : 1); r != 0) return r;
  }
  // Rows still equal are ordered by name, then latest connection first, without regard to the
  // chosen directions.
  if (const std::int32_t r = ComparerColonne(A, B, TCUC_NomUtil); r != 0) return r;
  return ComparerColonne(A, B, TCUC_DureeCnx);
}

void TAffichageListeUtilisateurConnecte::DefinirColonnesTri(const std::vector<TypeColonneUtilisateurConnecte>& AColonnes)
{
  // Reorders the rows already loaded, without asking the server again.
  FColonnesTri = AColonnes;
  Rafraichir();
}

void TAffichageListeUtilisateurConnecte::Rafraichir()
{
  // Either interface may be null, in which case its step is skipped.
  if (IChampTri* tri = GetMajValeurTri()) tri->Actualiser();
  if (IMajChampBool* visibilite = GetMajVisibilite()) visibilite->MettreAJour();
}
