/*
 * Stores, reads and erases the customisation files of one user for one kind of client. NomFichier
 * turns the base name and the three identifiers into a path, and the reading, saving and erasing
 * methods go through it, so they agree on the location. Reading joins the "util" and "imp" files
 * into one stream, whereas saving writes a single "util" file and removes "imp". No state is kept
 * between calls: the files are the only memory.
 */
#include "framework/database/net/GestionnaireFluxPersonnalisationsUtilisateur.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/OctetsLE.h"
#include "framework/core/ResourceStrings.h"
#include "platform/core/Fichiers.h"

KV_RESOURCESTRING(PersonnalisationsUtilisateur_RS_CreationImpossible_SS, "Impossible de créer le fichier \"%s\". %s")
KV_RESOURCESTRING(PersonnalisationsUtilisateur_RS_SuppressionImpossible_SS, "Impossible de supprimer le fichier \"%s\". %s")

namespace
{
const char* const kDossierUtilisateurs = "UTILISATEURS";

// Trims spaces and tabs at both ends: for "  ab ", debut is 2 and fin is 3, giving two characters
// from position 2. A blank name gives an empty string.
std::string SansBlancs(const std::string& A)
{
  const auto debut = A.find_first_not_of(" \t");
  if (debut == std::string::npos) return {};
  const auto fin = A.find_last_not_of(" \t");
  return A.substr(debut, fin - debut + 1);
}

// Reads the whole file; false when it does not exist.
bool LireFichier(const std::string& AChemin, TBytes& AOctets)
{
  // An empty file returns true with no bytes, which keeps it distinct from a missing one.
  if (!Fichiers::Existe(AChemin)) return false;
  TFichierTexte f(AChemin, TFichierTexte::oLecture);
  const std::int64_t taille = f.Seek(0, soEnd);
  f.Seek(0, soBeginning);
  AOctets.resize(static_cast<std::size_t>(taille));
  if (taille > 0) f.ReadBuffer(AOctets.data(), taille);
  return true;
}

void Supprimer(const std::string& AChemin)
{
  // A file already gone is the wanted result, so ENOENT is accepted and removal can be repeated.
  if (::unlink(AChemin.c_str()) != 0 && errno != ENOENT)
    throw EFCreateError(PersonnalisationsUtilisateur_RS_SuppressionImpossible_SS, {AChemin, MessageErreurSysteme(errno)});
}
}  // namespace

std::string DossierBase(const std::string& ANomBase)
{
  const std::filesystem::path chemin(ANomBase);
  // Only the last extension goes: "/data/a.b .xi" has the stem "a.b ", trimmed to "a.b", and the
  // folder is "/data/a.b".
  const std::string nom = SansBlancs(chemin.stem().string());
  const std::string dossier = chemin.parent_path().string();
  return dossier.empty() ? nom : dossier + "/" + nom;
}

std::string MasqueFichiersUtilisateurs(const std::string& ANomBase)
{
  return DossierBase(ANomBase) + "/" + kDossierUtilisateurs + "/*.*";
}

std::string TGestionnaireFluxPersonnalisationsUtilisateur::NomFichier(const std::string& ANomBase, std::int32_t AGenreUtilisateur,
                                                                       std::int32_t AIdentUtilisateur, std::uint8_t AGenreClient,
                                                                       const std::string& AExtension)
{
  // Usual names take 22 characters with the final zero. A negative genre prints as eight digits,
  // which makes 28 and still fits.
  char nom[40];
  // The precisions are minimum widths. Genre 3, user 255 and client 1 give "03_000000FF_01.", to
  // which the extension is added; the casts make a negative identifier print as its 32-bit
  // pattern.
  std::snprintf(nom, sizeof nom, "%.2X_%.8X_%.2X.", static_cast<unsigned>(AGenreUtilisateur),
                static_cast<unsigned>(AIdentUtilisateur), static_cast<unsigned>(AGenreClient));
  return DossierBase(ANomBase) + "/" + kDossierUtilisateurs + "/" + nom + AExtension;
}

TBytes TGestionnaireFluxPersonnalisationsUtilisateur::RecupererFlux(const std::string& ANomBase, std::int32_t AGenreUtilisateur,
                                                                     std::int32_t AIdentUtilisateur, std::uint8_t AGenreClient)
{
  TBytes resultat;
  // An "imp" file alone is ignored, because it is looked for only once "util" has been read.
  if (!LireFichier(NomFichier(ANomBase, AGenreUtilisateur, AIdentUtilisateur, AGenreClient, "util"), resultat)) return {};
  TBytes imp;
  if (LireFichier(NomFichier(ANomBase, AGenreUtilisateur, AIdentUtilisateur, AGenreClient, "imp"), imp))
  {
    // The 8 bytes are the signature and the length. With 10 bytes of "util" and 5 of "imp", the
    // signature starts at offset 10, the length at 14 and the data at 18, for 23 bytes in total.
    // An empty "imp" file still adds its 8-byte header.
    resultat.reserve(resultat.size() + 8 + imp.size());
    AjouterU32LE(resultat, SignatureFluxImp);
    AjouterU32LE(resultat, static_cast<std::uint32_t>(imp.size()));
    resultat.insert(resultat.end(), imp.begin(), imp.end());
  }
  return resultat;
}

// The whole of AFlux goes into "util"; a block that RecupererFlux appended is not split off again.
void TGestionnaireFluxPersonnalisationsUtilisateur::SauverFlux(const TBytes& AFlux, const std::string& ANomBase,
                                                               std::int32_t AGenreUtilisateur, std::int32_t AIdentUtilisateur,
                                                               std::uint8_t AGenreClient)
{
  const std::string util = NomFichier(ANomBase, AGenreUtilisateur, AIdentUtilisateur, AGenreClient, "util");
  const std::string dossier = std::filesystem::path(util).parent_path().string();
  if (!Fichiers::CreerDossiers(dossier))
    throw EFCreateError(PersonnalisationsUtilisateur_RS_CreationImpossible_SS, {dossier, MessageErreurSysteme(errno)});
  if (!Fichiers::EcrireAtomique(util, std::string_view(reinterpret_cast<const char*>(AFlux.data()), AFlux.size())))
    throw EFCreateError(PersonnalisationsUtilisateur_RS_CreationImpossible_SS, {util, MessageErreurSysteme(errno)});
  // Comes after the write, so a failed save keeps the old pair of files together. If this removal
  // fails, the exception reaches the caller with the new "util" already in place.
  Supprimer(NomFichier(ANomBase, AGenreUtilisateur, AIdentUtilisateur, AGenreClient, "imp"));
}

void TGestionnaireFluxPersonnalisationsUtilisateur::EffacerFlux(const std::string& ANomBase, std::int32_t AGenreUtilisateur,
                                                                std::int32_t AIdentUtilisateur, std::uint8_t AGenreClient)
{
  // Removed first: should the second removal fail, the "imp" left behind is not returned by
  // RecupererFlux, which needs "util".
  Supprimer(NomFichier(ANomBase, AGenreUtilisateur, AIdentUtilisateur, AGenreClient, "util"));
  Supprimer(NomFichier(ANomBase, AGenreUtilisateur, AIdentUtilisateur, AGenreClient, "imp"));
}
