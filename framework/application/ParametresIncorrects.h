// A setting the operator wrote that cannot be used: the program refuses to start on it
// rather than run on a value it made up, and says which file, node and value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/core/Exceptions.h"

class IPersistanceParametresApplicatif;

KV_RESOURCESTRING(ParametresIncorrects_RS_ValeurIncorrecte_SSSS, "Paramètre %s incorrect dans %s : « %s » %s")
KV_RESOURCESTRING(ParametresIncorrects_RS_PortHorsLimites, "n'est pas un numéro de port (0 à 65535)")
KV_RESOURCESTRING(ParametresIncorrects_RS_NombreHorsLimites_D, "n'est pas un nombre de 0 à %d")
KV_RESOURCESTRING(ParametresIncorrects_RS_FichierIllisible_SSDDD,
                  "Fichier de paramètres %s illisible : %s, ligne %d, colonne %d (octet %d)")
KV_RESOURCESTRING(ParametresIncorrects_RS_FichierInaccessible_SS, "Fichier de paramètres %s illisible : %s")
KV_RESOURCESTRING(ParametresIncorrects_RS_PasUnFichierOrdinaire_SS,
                  "Fichier de paramètres %s illisible : n'est pas un fichier ordinaire (%s)")
KV_RESOURCESTRING(ParametresIncorrects_RS_FichierTropGrand_SDD, "Fichier de paramètres %s illisible : %d octets, au plus %d")
KV_RESOURCESTRING(ParametresIncorrects_RS_TropProfond_SDD,
                  "Fichier de paramètres %s illisible : éléments imbriqués sur plus de %d niveaux (ligne %d)")
KV_RESOURCESTRING(ParametresIncorrects_RS_SecondeRacine_SSD,
                  "Fichier de paramètres %s illisible : second élément racine « %s » après le premier (ligne %d)")
KV_RESOURCESTRING(ParametresIncorrects_RS_Utf8Invalide_SDD,
                  "Fichier de paramètres %s illisible : texte qui n'est pas de l'UTF-8, ligne %d, colonne %d")
KV_RESOURCESTRING(ParametresIncorrects_RS_NoeudInconnu_SSD, "Nœud inconnu « %s » dans %s (ligne %d) : ignoré")

KV_EXCEPTION_SIMPLE(EParametresIncorrects, Exception)

// The file a settings persistence reads (empty for another kind of persistence).
std::string FichierPersistance(IPersistanceParametresApplicatif* APersistance);

// A port written as decimal digits, 0 to 65535. ANom names the setting in the message
// ("PARAMETRESSERVICENT/PORTTCPSERVEUR"). EParametresIncorrects otherwise.
std::uint16_t PortParametre(const std::string& ATexte, const std::string& ANom, const std::string& AFichier);
// The same for a count or a size, 0 to AMax.
std::uint64_t NombreParametre(const std::string& ATexte, const std::string& ANom, const std::string& AFichier,
                              std::uint64_t AMax);

// Line and column (from 1) of byte AOffset of ATexte.
void LigneColonne(std::string_view ATexte, std::size_t AOffset, std::int64_t& ALigne, std::int64_t& AColonne);

// The line (from 1) where ANoeud starts in the file it was read from, 0 when unknown.
std::int64_t LigneNoeud(IDOMNode ANoeud, std::string_view ATexteFichier);

// The line starts of a file's text, found once: the line of each of many nodes is then a
// search, not a count from the file's start, so naming them all stays linear in its size.
class TLignesTexte
{
public:
  explicit TLignesTexte(std::string_view ATexte);
  // Line (from 1) of byte AOffset.
  std::int64_t Ligne(std::size_t AOffset) const;
  // The line where ANoeud starts, 0 when unknown.
  std::int64_t LigneNoeud(IDOMNode ANoeud) const;

private:
  std::vector<std::size_t> FSauts;  // offsets of the '\n', ascending
};
