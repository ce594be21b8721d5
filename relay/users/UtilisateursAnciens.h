// The stored layouts of the users table written by older versions, read only: each
// codec brings its stored row to today's row. Files older than 6.0.0 kept the CAS and
// LDAP identifiers inside the user: a post-read action turns them into id-source
// rows. Files older than 8.0.9 may hold accounts that are no longer kept: a converter
// removes them once the whole base is read.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/database/net/Convertisseurs.h"
#include "framework/transport/Type_Telephone.h"
#include "relay/users/Utilisateurs.h"

// Maps each superseded users row onto TypeUtilisateur through one template codec, instantiated per
// stored layout by the aliases at the end. A plain struct holds the row as it was stored, its
// KV_RECORD lists the fields, and the codec's Lire turns it into the current record. Three
// outcomes are possible: a filled record, an error result, or EArticleAIgnorer for a row to drop.
// Layouts that hold LDAP or CAS identifiers hand them to the post-read action set on the codec, so
// that action must be attached before rows are read. The converter works apart from the codecs, on
// the base itself.
class TBaseXiUTI;

KV_RECORD(TypeTelephone, KV_CHAMP(TypeTelephone, FIndicatif), KV_CHAMP(TypeTelephone, FNumero))
KV_RECORD(TypeLoginChiffreV2, KV_CHAMP(TypeLoginChiffreV2, FValeurChiffree), KV_CHAMP(TypeLoginChiffreV2, FModeComparaison))
KV_RECORD(TypeMotDePasseChiffreV2, KV_CHAMP(TypeMotDePasseChiffreV2, FValeurChiffree),
          KV_CHAMP(TypeMotDePasseChiffreV2, FModeComparaison))

KV_ENUM(TypeOldGenreUtilisateur, std::uint8_t, OGU_SuperAdministrateur, OGU_Invite, OGU_ENT, OGU_SSO, OGU_Standard)

KV_RESOURCESTRING(UtilisateursAnciens_RS_GenreNonGere, "Ne gère plus ce genre d'utilisateur")

// Raised inside a read conversion to drop the row being read.
class EArticleAIgnorer : public EAbort
{
public:
  using EAbort::EAbort;
};

// Raises EArticleAIgnorer for a guest, a portal or a single-sign-on account.
TypeFonctionsUtilisateur FonctionsDepuisAncienGenre(TypeOldGenreUtilisateur AGenre, bool AAdminPotentiel);

// --- Stored rows, oldest last.

using TypeNetUtilisateurAvant_8_0_10 = TypeNetUtilisateur;

// Lists the run of address, place, mail and phone fields shared by the layouts 8.0.5 to 8.0.0. It
// names fields only, so a struct can use it whatever the types are, provided it has every one of
// these names. It ends without a comma, and in each record that uses it more fields follow, so the
// caller writes the separator.
#define KV_NET_UTILISATEUR_FIN(T)                                                                                 \
  KV_CHAMP(T, Adresse1), KV_CHAMP(T, Adresse2), KV_CHAMP(T, Adresse3), KV_CHAMP(T, Adresse4), KV_CHAMP(T, CodePostal), \
      KV_CHAMP(T, NumeroVille), KV_CHAMP(T, NumeroRegion), KV_CHAMP(T, NumeroPays), KV_CHAMP(T, Email),             \
      KV_CHAMP(T, TelephoneFixe), KV_CHAMP(T, TelephonePortable)

// Differs from the 8.0.4 layout by one field: there is no IdentO365 between the phones and the
// console flag. Like the other layouts here, the struct describes rows already on disk, so
// changing a field changes how old files are understood; a new layout calls for a new struct.
struct TypeNetUtilisateurAvant_8_0_5
{
  std::uint32_t Ident = 0;
  TypeFonctionsUtilisateur FonctionsUtilisateur;
  TypeCaracteristiquesUtilisateur CaracteristiquesUtilisateur;
  std::string Civilite, Nom, Prenom;
  // Login, password and password flags have no fields of their own here: the layouts from 7.0.1
  // onwards carry this single secret, whereas 6.0.1 and earlier spell the parts out.
  TypeSecretAuthentification SecretAuthentification;
  // The same type serves 8.0.4, but 8.0.2 uses TypeNetGestionDoubleAuthentification, so a
  // conversion written for this field cannot simply be reused for that older row.
  TypeNetGestionDoubleAuthentificationAvantPINTemporaire GestionDoubleAuthentification;
  // Address lines, postcode, mail and phones use dedicated types in the layouts 8.0.5 to 8.0.0,
  // while the title and names stay plain strings. The conversion therefore has to treat the two
  // groups differently.
  TypeNetChaineChiffree Adresse1, Adresse2, Adresse3, Adresse4, CodePostal;
  // Town, region and country are numbers, not text, and start at 0 until the row is read.
  std::uint32_t NumeroVille = 0, NumeroRegion = 0, NumeroPays = 0;
  TypeNetChaineChiffree Email;
  TypeNetTelephoneChiffre TelephoneFixe, TelephonePortable;
  bool AutorisationAccesConsoleHebergement = false;
  TypeMotDePasseChiffre MotDePasseTelechargementCertificat;
  TDateTime DateGenerationMotDePasseTelechargementCertificat;
};
// The shared macro expands in the middle of the list, between the double authentication and the
// console flag, which keeps the list in the order of the struct's declarations. Any field added to
// one must be added to the other at the same place.
KV_RECORD(TypeNetUtilisateurAvant_8_0_5, KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, FonctionsUtilisateur),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, CaracteristiquesUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, Nom), KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, SecretAuthentification),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, GestionDoubleAuthentification),
          KV_NET_UTILISATEUR_FIN(TypeNetUtilisateurAvant_8_0_5),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, AutorisationAccesConsoleHebergement),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, MotDePasseTelechargementCertificat),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_5, DateGenerationMotDePasseTelechargementCertificat))

struct TypeNetUtilisateurAvant_8_0_4
{
  // Same row as 8.0.5 with IdentO365 added. That field sits in the middle of the row, not at the
  // end, so a row of one layout cannot be read with the other: everything from the console flag on
  // would be shifted.
  std::uint32_t Ident = 0;
  TypeFonctionsUtilisateur FonctionsUtilisateur;
  TypeCaracteristiquesUtilisateur CaracteristiquesUtilisateur;
  std::string Civilite, Nom, Prenom;
  TypeSecretAuthentification SecretAuthentification;
  TypeNetGestionDoubleAuthentificationAvantPINTemporaire GestionDoubleAuthentification;
  TypeNetChaineChiffree Adresse1, Adresse2, Adresse3, Adresse4, CodePostal;
  std::uint32_t NumeroVille = 0, NumeroRegion = 0, NumeroPays = 0;
  TypeNetChaineChiffree Email;
  TypeNetTelephoneChiffre TelephoneFixe, TelephonePortable;
  // Present in the layouts from 8.0.4 back to 6.0.0 and absent from 8.0.5. The still older rows,
  // 4.0.3 to 3.0.2, hold IdentLiveEdu instead.
  std::uint32_t IdentO365 = 0;
  bool AutorisationAccesConsoleHebergement = false;
  TypeMotDePasseChiffre MotDePasseTelechargementCertificat;
  TDateTime DateGenerationMotDePasseTelechargementCertificat;
};
// IdentO365 is listed by hand just after the shared macro, because the macro also serves 8.0.5,
// which does not have the field.
KV_RECORD(TypeNetUtilisateurAvant_8_0_4, KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, FonctionsUtilisateur),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, CaracteristiquesUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, Nom), KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, SecretAuthentification),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, GestionDoubleAuthentification),
          KV_NET_UTILISATEUR_FIN(TypeNetUtilisateurAvant_8_0_4), KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, IdentO365),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, AutorisationAccesConsoleHebergement),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, MotDePasseTelechargementCertificat),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_4, DateGenerationMotDePasseTelechargementCertificat))

// The five-field double authentication, before the characteristics existed.
struct TypeNetUtilisateurAvant_8_0_2
{
  std::uint32_t Ident = 0;
  // The functions are already stored as such, so no old genre has to be translated; the row simply
  // has no CaracteristiquesUtilisateur to copy, and the conversion must settle that value without
  // help from the file.
  TypeFonctionsUtilisateur FonctionsUtilisateur;
  std::string Civilite, Nom, Prenom;
  TypeSecretAuthentification SecretAuthentification;
  // Not the type used by 8.0.4 and 8.0.5, although the field name is the same.
  TypeNetGestionDoubleAuthentification GestionDoubleAuthentification;
  TypeNetChaineChiffree Adresse1, Adresse2, Adresse3, Adresse4, CodePostal;
  std::uint32_t NumeroVille = 0, NumeroRegion = 0, NumeroPays = 0;
  TypeNetChaineChiffree Email;
  TypeNetTelephoneChiffre TelephoneFixe, TelephonePortable;
  std::uint32_t IdentO365 = 0;
  bool AutorisationAccesConsoleHebergement = false;
  TypeMotDePasseChiffre MotDePasseTelechargementCertificat;
  TDateTime DateGenerationMotDePasseTelechargementCertificat;
};
// Goes straight from the functions to the title: listing the characteristics here, as the two
// later layouts do, would not compile since the struct lacks the member.
KV_RECORD(TypeNetUtilisateurAvant_8_0_2, KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, FonctionsUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, Nom), KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, SecretAuthentification),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, GestionDoubleAuthentification),
          KV_NET_UTILISATEUR_FIN(TypeNetUtilisateurAvant_8_0_2), KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, IdentO365),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, AutorisationAccesConsoleHebergement),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, MotDePasseTelechargementCertificat),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_2, DateGenerationMotDePasseTelechargementCertificat))

struct TypeNetUtilisateurAvant_8_0_0
{
  // The 8.0.2 row without its double authentication: the secret is directly followed by the
  // address. It is also the oldest layout that stores functions; from 7.0.1 back they have to be
  // derived from a genre.
  std::uint32_t Ident = 0;
  TypeFonctionsUtilisateur FonctionsUtilisateur;
  std::string Civilite, Nom, Prenom;
  TypeSecretAuthentification SecretAuthentification;
  // Oldest layout whose contact details use the dedicated types; the 7.0.1 row holds the same
  // fields as ordinary strings and TypeTelephone.
  TypeNetChaineChiffree Adresse1, Adresse2, Adresse3, Adresse4, CodePostal;
  std::uint32_t NumeroVille = 0, NumeroRegion = 0, NumeroPays = 0;
  TypeNetChaineChiffree Email;
  TypeNetTelephoneChiffre TelephoneFixe, TelephonePortable;
  std::uint32_t IdentO365 = 0;
  bool AutorisationAccesConsoleHebergement = false;
  TypeMotDePasseChiffre MotDePasseTelechargementCertificat;
  TDateTime DateGenerationMotDePasseTelechargementCertificat;
};
// Last user of the shared field macro, which is undefined just below so that the clear-text
// layouts cannot pick it up by mistake.
KV_RECORD(TypeNetUtilisateurAvant_8_0_0, KV_CHAMP(TypeNetUtilisateurAvant_8_0_0, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_0, FonctionsUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_8_0_0, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_0, Nom), KV_CHAMP(TypeNetUtilisateurAvant_8_0_0, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_0, SecretAuthentification), KV_NET_UTILISATEUR_FIN(TypeNetUtilisateurAvant_8_0_0),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_0, IdentO365),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_0, AutorisationAccesConsoleHebergement),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_0, MotDePasseTelechargementCertificat),
          KV_CHAMP(TypeNetUtilisateurAvant_8_0_0, DateGenerationMotDePasseTelechargementCertificat))
#undef KV_NET_UTILISATEUR_FIN

// Texts in clear from here on.
#define KV_NET_UTILISATEUR_CLAIR(T)                                                                               \
  KV_CHAMP(T, Adresse1), KV_CHAMP(T, Adresse2), KV_CHAMP(T, Adresse3), KV_CHAMP(T, Adresse4), KV_CHAMP(T, CodePostal), \
      KV_CHAMP(T, NumeroVille), KV_CHAMP(T, NumeroRegion), KV_CHAMP(T, NumeroPays), KV_CHAMP(T, Email),             \
      KV_CHAMP(T, TelephoneFixe), KV_CHAMP(T, TelephonePortable), KV_CHAMP(T, IdentO365),                           \
      KV_CHAMP(T, AutorisationAccesConsoleHebergement), KV_CHAMP(T, MotDePasseTelechargementCertificat),            \
      KV_CHAMP(T, DateGenerationMotDePasseTelechargementCertificat)

struct TypeNetUtilisateurAvant_7_0_1
{
  std::uint32_t Ident = 0;
  // Together with AdminPotentiel this is what FonctionsDepuisAncienGenre needs to produce today's
  // functions. A guest, portal or single-sign-on genre makes that call raise, so such a row gives
  // no user at all. The initial value is a real genre and not an "unset" mark, so it means nothing
  // before the row is read.
  TypeOldGenreUtilisateur GenreUtilisateur = OGU_SuperAdministrateur;
  std::string Civilite, Nom, Prenom;
  // Already the combined secret, as in the later layouts. This row is thus mixed: new-style
  // authentication, but old genre and clear texts.
  TypeSecretAuthentification SecretAuthentification;
  // Stored after the secret, apart from the genre it completes.
  bool AdminPotentiel = false;
  // These strings need to be brought to the dedicated types of today's stored contact fields or to
  // the user's own form by the conversion; nothing here has to be deciphered first.
  std::string Adresse1, Adresse2, Adresse3, Adresse4, CodePostal;
  std::uint32_t NumeroVille = 0, NumeroRegion = 0, NumeroPays = 0;
  std::string Email;
  TypeTelephone TelephoneFixe, TelephonePortable;
  std::uint32_t IdentO365 = 0;
  bool AutorisationAccesConsoleHebergement = false;
  TypeMotDePasseChiffre MotDePasseTelechargementCertificat;
  TDateTime DateGenerationMotDePasseTelechargementCertificat;
};
// Here the macro closes the record, unlike the earlier one: it also takes in IdentO365, the
// console flag and the certificate password with its date, so nothing may be listed after it
// without breaking the match with the struct.
KV_RECORD(TypeNetUtilisateurAvant_7_0_1, KV_CHAMP(TypeNetUtilisateurAvant_7_0_1, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_7_0_1, GenreUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_7_0_1, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_7_0_1, Nom), KV_CHAMP(TypeNetUtilisateurAvant_7_0_1, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_7_0_1, SecretAuthentification), KV_CHAMP(TypeNetUtilisateurAvant_7_0_1, AdminPotentiel),
          KV_NET_UTILISATEUR_CLAIR(TypeNetUtilisateurAvant_7_0_1))

struct TypeNetUtilisateurAvant_6_0_1
{
  // Same contact and certificate fields as 7.0.1, but the secret is still split into a login, a
  // password and separate flags, which the conversion has to gather.
  std::uint32_t Ident = 0;
  TypeOldGenreUtilisateur GenreUtilisateur = OGU_SuperAdministrateur;
  std::string Civilite, Nom, Prenom;
  // These are the current encrypted types, not the V2 ones of the 6.0.0 row, so only layouts from
  // 6.0.0 back need the V2 forms brought up to date.
  TypeLoginChiffre LoginUtilisateur;
  TypeMotDePasseChiffre MotDePasse;
  // Four flags share one declaration but are listed one by one in the record, in this order.
  // AdminPotentiel belongs with the genre, not with the password: it is the second argument of
  // FonctionsDepuisAncienGenre.
  bool MasquerMdP = false, MDPTemporaire = false, MDPModifiable = false, AdminPotentiel = false;
  std::string Adresse1, Adresse2, Adresse3, Adresse4, CodePostal;
  std::uint32_t NumeroVille = 0, NumeroRegion = 0, NumeroPays = 0;
  std::string Email;
  TypeTelephone TelephoneFixe, TelephonePortable;
  std::uint32_t IdentO365 = 0;
  bool AutorisationAccesConsoleHebergement = false;
  TypeMotDePasseChiffre MotDePasseTelechargementCertificat;
  TDateTime DateGenerationMotDePasseTelechargementCertificat;
};
// The clear-text macro fits because this struct has each of its fields, from Adresse1 to the
// certificate date, in the same order as 7.0.1.
KV_RECORD(TypeNetUtilisateurAvant_6_0_1, KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, GenreUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, Nom), KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, LoginUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, MotDePasse),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, MasquerMdP), KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, MDPTemporaire),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, MDPModifiable), KV_CHAMP(TypeNetUtilisateurAvant_6_0_1, AdminPotentiel),
          KV_NET_UTILISATEUR_CLAIR(TypeNetUtilisateurAvant_6_0_1))
#undef KV_NET_UTILISATEUR_CLAIR

struct TypeNetUtilisateurAvant_6_0_0
{
  // Newest layout that still holds the LDAP and CAS identifiers, and the newest without a postal
  // address: only mail and phones remain of the contact details.
  std::uint32_t Ident = 0;
  TypeOldGenreUtilisateur GenreUtilisateur = OGU_SuperAdministrateur;
  std::string Civilite, Nom, Prenom;
  // The V2 types keep a comparison mode next to the encrypted value. Both parts have to be taken
  // into account when building the current login and password.
  TypeLoginChiffreV2 LoginUtilisateur;
  TypeMotDePasseChiffreV2 MotDePasse;
  bool MasquerMdP = false, MDPTemporaire = false, MDPModifiable = false, AdminPotentiel = false;
  std::string Email;
  TypeTelephone TelephoneFixe, TelephonePortable;
  // Neither string has a place in the current user. They leave the row through the action's
  // SetIdentifiants, which takes them in this same order, LDAP first.
  std::string IdentifiantLDAP, IdentifiantCAS;
  std::uint32_t IdentO365 = 0;
  bool AutorisationAccesConsoleHebergement = false;
  // V2 here as well, so the certificate password needs the same upgrade as the login password,
  // whereas 6.0.1 already stores it in the current type.
  TypeMotDePasseChiffreV2 MotDePasseTelechargementCertificat;
  TDateTime DateGenerationMotDePasseTelechargementCertificat;
};
// Written out in full because the clear-text macro cannot fit: this struct has no address fields,
// and the identifiers stand between the phones and IdentO365.
KV_RECORD(TypeNetUtilisateurAvant_6_0_0, KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, GenreUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, Nom), KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, LoginUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, MotDePasse),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, MasquerMdP), KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, MDPTemporaire),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, MDPModifiable), KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, AdminPotentiel),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, Email), KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, TelephoneFixe),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, TelephonePortable), KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, IdentifiantLDAP),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, IdentifiantCAS), KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, IdentO365),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, AutorisationAccesConsoleHebergement),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, MotDePasseTelechargementCertificat),
          KV_CHAMP(TypeNetUtilisateurAvant_6_0_0, DateGenerationMotDePasseTelechargementCertificat))

struct TypeNetUtilisateurAvant_4_0_3
{
  // Shorter than 6.0.0: no temporary-password flag, no console flag, no certificate password or
  // date. The conversion has to choose values for these, as the row holds none.
  std::uint32_t Ident = 0;
  TypeOldGenreUtilisateur GenreUtilisateur = OGU_SuperAdministrateur;
  std::string Civilite, Nom, Prenom;
  TypeLoginChiffreV2 LoginUtilisateur;
  TypeMotDePasseChiffreV2 MotDePasse;
  // Three flags and not four: after MasquerMdP comes MDPModifiable directly. Reading this row as a
  // 6.0.0 one would take each following flag for its neighbour.
  bool MasquerMdP = false, MDPModifiable = false, AdminPotentiel = false;
  std::string Email;
  TypeTelephone TelephoneFixe, TelephonePortable;
  std::string IdentifiantLDAP, IdentifiantCAS;
  // Closes the row in the place where 6.0.0 has IdentO365. The names differ, so the two should not
  // be taken as interchangeable.
  std::uint32_t IdentLiveEdu = 0;
};
// Lists the phones as TypeTelephone records, each with its two parts; this is the oldest layout to
// do so.
KV_RECORD(TypeNetUtilisateurAvant_4_0_3, KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, GenreUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, Nom), KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, LoginUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, MotDePasse),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, MasquerMdP), KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, MDPModifiable),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, AdminPotentiel), KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, Email),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, TelephoneFixe), KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, TelephonePortable),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, IdentifiantLDAP), KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, IdentifiantCAS),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_3, IdentLiveEdu))

struct TypeNetUtilisateurAvant_4_0_2
{
  // The 4.0.3 row except for the phones, which are single strings under other names.
  std::uint32_t Ident = 0;
  TypeOldGenreUtilisateur GenreUtilisateur = OGU_SuperAdministrateur;
  std::string Civilite, Nom, Prenom;
  TypeLoginChiffreV2 LoginUtilisateur;
  TypeMotDePasseChiffreV2 MotDePasse;
  bool MasquerMdP = false, MDPModifiable = false, AdminPotentiel = false;
  // A phone is one text here, with no separate FIndicatif, so the conversion has to build a
  // TypeTelephone from the whole string. The five strings are consecutive and of one type: a swap
  // in the record would compile and put, say, a mail in a phone number.
  std::string Email, NumTelephoneFixe, NumTelephonePortable, IdentifiantLDAP, IdentifiantCAS;
  std::uint32_t IdentLiveEdu = 0;
};
KV_RECORD(TypeNetUtilisateurAvant_4_0_2, KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, GenreUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, Nom), KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, LoginUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, MotDePasse),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, MasquerMdP), KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, MDPModifiable),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, AdminPotentiel), KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, Email),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, NumTelephoneFixe), KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, NumTelephonePortable),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, IdentifiantLDAP), KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, IdentifiantCAS),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_2, IdentLiveEdu))

struct TypeNetUtilisateurAvant_4_0_1
{
  // The 4.0.2 row without MasquerMdP. Only two flags follow the password, and the conversion has
  // to supply the third.
  std::uint32_t Ident = 0;
  TypeOldGenreUtilisateur GenreUtilisateur = OGU_SuperAdministrateur;
  std::string Civilite, Nom, Prenom;
  TypeLoginChiffreV2 LoginUtilisateur;
  TypeMotDePasseChiffreV2 MotDePasse;
  bool MDPModifiable = false, AdminPotentiel = false;
  std::string Email, NumTelephoneFixe, NumTelephonePortable, IdentifiantLDAP, IdentifiantCAS;
  std::uint32_t IdentLiveEdu = 0;
};
// Oldest record to use the V2 login and password and the TypeOldGenreUtilisateur enumeration; the
// 3.0.x rows hold hexadecimal text and a bare number in their place.
KV_RECORD(TypeNetUtilisateurAvant_4_0_1, KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, GenreUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, Nom), KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, LoginUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, MotDePasse),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, MDPModifiable), KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, AdminPotentiel),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, Email), KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, NumTelephoneFixe),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, NumTelephonePortable), KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, IdentifiantLDAP),
          KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, IdentifiantCAS), KV_CHAMP(TypeNetUtilisateurAvant_4_0_1, IdentLiveEdu))

// Login and password as hexadecimal text of the legacy fixed buffers.
struct TypeNetUtilisateurAvant_3_0_3
{
  std::uint32_t Ident = 0;
  // A bare 32-bit number instead of the one-byte enumeration, so it has to be mapped before
  // FonctionsDepuisAncienGenre can take it. A direct cast to an 8-bit type keeps only the low
  // byte: 256 would come out as 0, the same as a stored 0.
  std::uint32_t GenreUtilisateur = 0;
  // Two hexadecimal characters stand for one byte, so "0A" is the single byte 10 and a text of 32
  // characters gives 16 bytes. The length of these strings is therefore twice that of the buffer
  // they represent.
  std::string Civilite, Nom, Prenom, LoginUtilisateurHexa, MotDePasseHexa;
  bool MDPModifiable = false, AdminPotentiel = false;
  std::string Email, NumTelephoneFixe, NumTelephonePortable, IdentifiantLDAP, IdentifiantCAS;
  std::uint32_t IdentLiveEdu = 0;
};
// Oldest layout with separate title, surname and first name, and the oldest to hold a CAS
// identifier.
KV_RECORD(TypeNetUtilisateurAvant_3_0_3, KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, GenreUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, Civilite),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, Nom), KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, Prenom),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, LoginUtilisateurHexa), KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, MotDePasseHexa),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, MDPModifiable), KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, AdminPotentiel),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, Email), KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, NumTelephoneFixe),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, NumTelephonePortable), KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, IdentifiantLDAP),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, IdentifiantCAS), KV_CHAMP(TypeNetUtilisateurAvant_3_0_3, IdentLiveEdu))

struct TypeNetUtilisateurAvant_3_0_1
{
  // Smallest of the rows: one name, hexadecimal login and password, two flags, mail and LDAP
  // identifier.
  std::uint32_t Ident = 0;
  std::uint32_t GenreUtilisateur = 0;
  // A single name where later layouts have Civilite, Nom and Prenom. The conversion has to decide
  // how this one text fills the three fields.
  std::string NomUtilisateur, LoginUtilisateurHexa, MotDePasseHexa;
  bool MDPModifiable = false, AdminPotentiel = false;
  // Only the LDAP identifier exists at this stage. There is no CAS value to hand to the post-read
  // action, which must cope with one of its two identifiers being empty.
  std::string Email, IdentifiantLDAP;
};
KV_RECORD(TypeNetUtilisateurAvant_3_0_1, KV_CHAMP(TypeNetUtilisateurAvant_3_0_1, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_1, GenreUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_3_0_1, NomUtilisateur),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_1, LoginUtilisateurHexa), KV_CHAMP(TypeNetUtilisateurAvant_3_0_1, MotDePasseHexa),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_1, MDPModifiable), KV_CHAMP(TypeNetUtilisateurAvant_3_0_1, AdminPotentiel),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_1, Email), KV_CHAMP(TypeNetUtilisateurAvant_3_0_1, IdentifiantLDAP))

struct TypeNetUtilisateurAvant_3_0_2
{
  // The 3.0.1 row with IdentLiveEdu added at the end; the fields before it are identical, in type
  // and order.
  std::uint32_t Ident = 0;
  std::uint32_t GenreUtilisateur = 0;
  std::string NomUtilisateur, LoginUtilisateurHexa, MotDePasseHexa;
  bool MDPModifiable = false, AdminPotentiel = false;
  std::string Email, IdentifiantLDAP;
  std::uint32_t IdentLiveEdu = 0;
};
// Differs from the 3.0.1 list only by its last entry, so a change to the common part of one
// conversion normally concerns the other too.
KV_RECORD(TypeNetUtilisateurAvant_3_0_2, KV_CHAMP(TypeNetUtilisateurAvant_3_0_2, Ident),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_2, GenreUtilisateur), KV_CHAMP(TypeNetUtilisateurAvant_3_0_2, NomUtilisateur),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_2, LoginUtilisateurHexa), KV_CHAMP(TypeNetUtilisateurAvant_3_0_2, MotDePasseHexa),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_2, MDPModifiable), KV_CHAMP(TypeNetUtilisateurAvant_3_0_2, AdminPotentiel),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_2, Email), KV_CHAMP(TypeNetUtilisateurAvant_3_0_2, IdentifiantLDAP),
          KV_CHAMP(TypeNetUtilisateurAvant_3_0_2, IdentLiveEdu))

// --- The post-read action and the converter.

// Files older than 6.0.0: the CAS, then the LDAP identifier of the user just read
// become rows of the id-source identifiers.
class TActionPLACreationIdSourceIdentifiantAvant6_0_0 : public TActionPostLectureArticle
{
  // One action object serves row after row: the codec leaves the identifiers in it while
  // converting, and Executer uses them afterwards with the row's number. The split is needed
  // because the conversion itself only fills the user record, while the id-source rows belong
  // elsewhere in the base.
  KV_CLASSE(TActionPLACreationIdSourceIdentifiantAvant6_0_0, TActionPostLectureArticle)
  explicit TActionPLACreationIdSourceIdentifiantAvant6_0_0(TBaseXiUTI* ABase);
  void Init() override;
  // Both parameters are strings, so passing them in the wrong order compiles and files each
  // identifier under the other source. The order here is LDAP then CAS, the reverse of the order
  // in which the rows are created. It has to be called for each row, even with empty values, or
  // the preceding user's identifiers could still be held.
  void SetIdentifiants(const std::string& AIdLdap, const std::string& AIdCas);
  // Receives only the row number; the identifiers come from the last SetIdentifiants call, so the
  // two must concern the same row. Failure is reported through the returned result.
  TRef<IResultat> Executer(std::uint32_t ANumeroArticle) override;

private:
  // A raw pointer to a type that is only forward-declared in this header: code that goes through
  // it needs the full definition, and the base must outlive the action.
  TBaseXiUTI* FBase;
  // State carried from the reading of a row to the action run after it; valid for that one row
  // only.
  std::string FIdLdap;
  std::string FIdCas;
};

// Files older than 8.0.9: the first user marked removed, and for that product the first
// historical supervisor, are removed through the main server's users service.
class TConvertisseurUtilisateurAvant8_0_9_0 : public TObjetInterfacable, public virtual IConvertisseurPostLecture
{
  // Reached through IConvertisseurPostLecture, so the reading code needs no knowledge of this
  // class.
  KV_CLASSE(TConvertisseurUtilisateurAvant8_0_9_0, TObjetInterfacable)
  KV_INTERFACES(IConvertisseurPostLecture)
  TConvertisseurUtilisateurAvant8_0_9_0(TBaseXiUTI* ABase, bool ASupprimerSPRHistorique);
  // Must wait until the whole base is read: removing a user goes through a service, not through
  // the row codecs, and so relies on the tables being complete. The outcome is given as a result
  // object.
  TRef<IResultat> Convertir() override;
  bool SupprimerSPRHistorique() const { return FSupprimerSPRHistorique; }

private:
  TBaseXiUTI* FBase;
  // Fixed at construction and exposed read-only. It governs only the historical supervisor; the
  // removal of the user marked removed does not depend on it.
  bool FSupprimerSPRHistorique;
};

// --- Codecs: one class per stored layout, all read only.

template <class TNet>
class TNetUtilisateurAncien : public TNetXiBaseUtilisateursType<TypeUtilisateur, TNet>
{
public:
  // The version list is passed in and not deduced from TNet, so whoever registers a codec must
  // pair the layout with the right versions; the compiler cannot detect a mismatch. ATable goes
  // both to the base class and to FUtilisateurs, which is harmless as only the pointer is copied.
  TNetUtilisateurAncien(TNetBase* ANetBase, TXiUtilisateur* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                        std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
      : TNetXiBaseUtilisateursType<TypeUtilisateur, TNet>(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne,
                                                          std::move(AInfosArticle)),
        FUtilisateurs(ATable)
  {
  }
  // The action that receives the identifiers the layout holds (none: they are dropped).
  void DefinirActionIdSources(TActionPLACreationIdSourceIdentifiantAvant6_0_0* AAction) { FActionIdSources = AAction; }

protected:
  // Wraps Lire, which returns nothing: an error comes back through AErreur, a row to drop through
  // EArticleAIgnorer. The two must stay distinct, since a dropped account is an expected case and
  // not a read failure. As a template member that is only declared in the header, it must be
  // instantiated where its body is, for each alias below.
  TRef<IResultat> LireArticleNet(const TNet& ANet, TypeUtilisateur& AArticle, std::int32_t) override;

private:
  // The layout's own conversion; EArticleAIgnorer drops the row.
  void Lire(const TNet& ANet, TypeUtilisateur& AArticle, TRef<IResultat>& AErreur);

  // Keeps the table under its concrete type, so that a conversion can use what TXiUtilisateur
  // offers without a cast.
  TXiUtilisateur* FUtilisateurs;
  // Null until DefinirActionIdSources is called, and null is a valid state: any use has to be
  // guarded by a test. The same action must also be the one run after the row, otherwise the
  // identifiers given to it are never turned into rows.
  TActionPLACreationIdSourceIdentifiantAvant6_0_0* FActionIdSources = nullptr;
};

using TNetUtilisateurAvant_8_0_10 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_10>;
using TNetUtilisateurAvant_8_0_5 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_5>;
using TNetUtilisateurAvant_8_0_4 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_4>;
using TNetUtilisateurAvant_8_0_2 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_2>;
using TNetUtilisateurAvant_8_0_0 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_0>;
using TNetUtilisateurAvant_7_0_1 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_7_0_1>;
using TNetUtilisateurAvant_6_0_1 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_6_0_1>;
using TNetUtilisateurAvant_6_0_0 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_6_0_0>;
using TNetUtilisateurAvant_4_0_3 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_4_0_3>;
using TNetUtilisateurAvant_4_0_2 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_4_0_2>;
using TNetUtilisateurAvant_4_0_1 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_4_0_1>;
using TNetUtilisateurAvant_3_0_3 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_3_0_3>;
using TNetUtilisateurAvant_3_0_2 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_3_0_2>;
using TNetUtilisateurAvant_3_0_1 = TNetUtilisateurAncien<TypeNetUtilisateurAvant_3_0_1>;

