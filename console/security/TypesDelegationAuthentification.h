// Values shared by the delegated-authentication settings (SAML, WS-Federation, CAS,
// EduConnect) and by their copies on the administration channel: the kind of
// delegation, the login modes and user spaces it serves, the state of the last
// metadata reading, the claims a provider offers and the user profiles with the
// per-profile value filters that WS-Federation and CAS store under the same names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/Type_ResultatReponseLogin.h"

// Ordinals are stored: never reorder.
KV_ENUM(TypeDelegationAuthentification, std::uint8_t, daAucune, daCAS, daWsFed, daEduConnect, daSAML)

KV_ENUM(TypeStatutContactServeur, std::uint8_t, scs_Inconnu, scs_Contacte, scs_EnCours, scs_Erreur)

// The user profiles a CAS answer or a WS-Federation group claim maps users to.
KV_ENUM(TypeProfilUtilisateurCas, std::uint8_t, pucInconnu, pucProfesseurs, pucEleves, pucParents,
        pucMaitresDeStage, pucInspecteurs, pucPersonnelsAdministratifs, pucPersonnelsTechniques)

// Login modes served, one byte, bit n for the mode of ordinal n.
constexpr int KvNombreValeurs(const TypeModeDeLogin*) { return 3; }
using TypeModesDeLogin = TEnsemble<TypeModeDeLogin>;

// User-space ordinals 0 to 255 as a 32-byte set (bit n of byte n div 8). The spaces
// have no names of their own here: a space translator gives them.
enum TypeOrdinalEspace : std::uint8_t {};
constexpr int KvNombreValeurs(const TypeOrdinalEspace*) { return 256; }
inline PTypeInfo KvTypeInfoDe(const TypeOrdinalEspace*)
{
  static const TTypeInfo s_info{.Kind = tkEnumeration, .Nom = "TypeOrdinalEspace", .Taille = 1,
                                .OrdType = otUByte, .MinValue = 0, .MaxValue = 255};
  return &s_info;
}
using TypeOrdinauxEspaces = TEnsemble<TypeOrdinalEspace>;

// A claim offered by an identity provider.
struct TypeClaim
{
  std::string Uri;
  std::string Description;
  friend bool operator==(const TypeClaim&, const TypeClaim&) = default;
};
KV_RECORD(TypeClaim, KV_CHAMP(TypeClaim, Uri), KV_CHAMP(TypeClaim, Description))
using TypeClaims = std::vector<TypeClaim>;

// Per-profile lists of attribute values, indexed by TypeProfilUtilisateurCas.
using TypeValeursFiltre = std::vector<std::string>;
using TypeFiltresProfils = std::array<TypeValeursFiltre, 8>;

// Element names of the profile filters in stored settings ("Techinques" is spelled
// so in files already written).
inline constexpr const char* NomsElementsFiltresProfils[8] = {
    "FiltresInconnu",     "FiltresProfesseurs",    "FiltresEleves",
    "FiltresParents",     "FiltresMaitresDeStage", "FiltresInspecteurs",
    "FiltresPersonnelsAdministratifs", "FiltresPersonnelsTechinques"};

// Adds under ANoeud the element AElement with one "Valeur" child per value, in order.
void EcrireValeursFiltre(IDOMNode ANoeud, const char* AElement, const TypeValeursFiltre& AValeurs);
// The texts of ANoeud's AElement/Valeur children, in document order; none when absent.
TypeValeursFiltre LireValeursFiltre(IDOMNode ANoeud, const char* AElement);
// Same length, and every value of A present in B: the order of the lists is not a setting.
bool ValeursFiltreIdentiques(const TypeValeursFiltre& A, const TypeValeursFiltre& B);
// A stored default ("a;b; c"): split at ";", trimmed, empty parts and repeats dropped.
TypeValeursFiltre ValeursFiltreDepuisTexte(const std::string& ATexte);
