/*
 * Reads user rows stored in older layouts into today's TypeUtilisateur. LireArticleNet sets the
 * identity, then calls the Lire written for the layout, itself built from shared helpers: one
 * family for enciphered rows, one for texts in clear and one for the oldest hexadecimal secrets.
 * LDAP and CAS identifiers have no field in the record, so Lire hands them to an action that later
 * creates their own rows once the user's number is known. A separate converter works on the loaded
 * table and asks the user service to remove leftover accounts.
 */
#include "relay/users/UtilisateursAnciens.h"

#include <array>

#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"
#include "framework/core/OctetsLE.h"
#include "framework/peers/AppelSansAttente.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_ServicesBaseUtilisateurs.h"
#include "relay/users/IdSourceIdentifiant.h"

KV_CLASSE_IMPL(TActionPLACreationIdSourceIdentifiantAvant6_0_0)
KV_CLASSE_IMPL(TConvertisseurUtilisateurAvant8_0_9_0)

TypeFonctionsUtilisateur FonctionsDepuisAncienGenre(TypeOldGenreUtilisateur AGenre, bool AAdminPotentiel)
{
  TypeFonctionsUtilisateur r;
  switch (AGenre)
  {
    // FU_SPRHistorique comes with this genre, so a converted super-administrator is also a
    // candidate for removal when the converter is told to delete that function.
    case OGU_SuperAdministrateur:
      r = {FU_UtilisateurBase, FU_AdministrateurReseau, FU_SuperAdministrateur, FU_SPRHistorique};
      break;
    case OGU_Standard:
      r = {FU_UtilisateurBase};
      break;
    // Guests and the other genres have no equivalent today. The exception leaves Lire at once and
    // LireArticleNet turns it into an abandoned row.
    default:
      throw EArticleAIgnorer(LoadResString(UtilisateursAnciens_RS_GenreNonGere));
  }
  // Added on top of the genre: a standard user with the flag gets FU_UtilisateurBase and
  // FU_AdminBasePotentiel. A refused genre never reaches this point.
  if (AAdminPotentiel) r.Inclure(FU_AdminBasePotentiel);
  return r;
}

namespace
{
// The date given to Convertir is thus the moment of reading, not one found in the row, so two
// readings of the same file pass different dates.
TDateTime MaintenantDateTime() { return MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false); }

// A genre stored as a number: out of the enumeration it is no genre kept either.
TypeOldGenreUtilisateur GenreDepuisCardinal(std::uint32_t AGenre)
{
  // The test comes before the cast, so no value above OGU_Standard becomes an enumerator:
  // OGU_Standard + 1 gives OGU_Invite, which FonctionsDepuisAncienGenre refuses. It relies on
  // OGU_Standard being the highest genre.
  return AGenre <= OGU_Standard ? static_cast<TypeOldGenreUtilisateur>(AGenre) : OGU_Invite;
}

// The legacy fixed buffers held as hexadecimal text, little-endian words.
template <class V1>
V1 TamponDepuisHexa(const std::string& AHexa)
{
  // Sized from the target buffer and zeroed first, so a byte that the conversion does not write is
  // 0 rather than indeterminate.
  std::array<std::uint8_t, sizeof(V1::Valeur)> octets{};
  HexaEnOctets(AHexa, octets.data(), octets.size());
  V1 v;
  // Word i comes from bytes 4i to 4i + 3, lowest first: bytes 78 56 34 12 give 0x12345678 whatever
  // the byte order of the machine.
  for (std::size_t i = 0; i < v.Valeur.size(); ++i)
    v.Valeur[i] = LireU32LE(octets.data() + 4 * i);
  return v;
}

// Both parts have the same type, so swapping them would compile without a warning; the order is
// dialling code, then number.
TypeTelephoneChiffre TelephoneAncienLu(const TypeNetTelephoneChiffre& ANet, IChiffreurBase* AChiffreur)
{
  return {ANet.Indicatif.EnChaineChiffree(AChiffreur), ANet.Numero.EnChaineChiffree(AChiffreur)};
}

// Addresses, references, e-mail, telephones and the certificate password as today's layout stores them.
template <class N>
void LireSuiteNet(const N& AN, TypeUtilisateur& A, TXiUtilisateur* U, IChiffreurBase* c, TRef<IResultat>& e)
{
  // The row already has these texts enciphered, so they are only rewrapped with the cipher c and
  // not enciphered again, unlike in LireSuiteClair.
  A.Adresse1 = AN.Adresse1.EnChaineChiffree(c);
  A.Adresse2 = AN.Adresse2.EnChaineChiffree(c);
  A.Adresse3 = AN.Adresse3.EnChaineChiffree(c);
  A.Adresse4 = AN.Adresse4.EnChaineChiffree(c);
  A.CodePostal = AN.CodePostal.EnChaineChiffree(c);
  // The row has Idents and the record wants table numbers. The same e goes through the three
  // lookups and LireArticleNet returns it, so what they put there reaches the caller.
  A.NumeroVille = NumeroDepuisIdent(U->Villes(), AN.NumeroVille, false, U, e, false, 0);
  A.NumeroRegion = NumeroDepuisIdent(U->Regions(), AN.NumeroRegion, false, U, e, false, 0);
  A.NumeroPays = NumeroDepuisIdent(U->Pays(), AN.NumeroPays, false, U, e, false, 0);
  A.Email = AN.Email.EnChaineChiffree(c);
  A.TelephoneFixe = TelephoneAncienLu(AN.TelephoneFixe, c);
  A.TelephonePortable = TelephoneAncienLu(AN.TelephonePortable, c);
  A.AutorisationAccesConsoleHebergement = AN.AutorisationAccesConsoleHebergement;
  A.MotDePasseTelechargementCertificat = AN.MotDePasseTelechargementCertificat;
  A.DateGenerationMotDePasseTelechargementCertificat = AN.DateGenerationMotDePasseTelechargementCertificat;
}

// Only the fields shared by the layouts from Avant_8_0_0 to Avant_8_0_10. Characteristics and
// double authentication came in different forms or not at all, so each Lire deals with them
// itself.
template <class N>
void LireDebutNet(const N& AN, TypeUtilisateur& A)
{
  A.FonctionsUtilisateur = AN.FonctionsUtilisateur;
  A.Civilite = AN.Civilite;
  A.Nom = AN.Nom;
  A.Prenom = AN.Prenom;
  // Already in today's form, so it is copied as it is, with no call to Convertir.
  A.SecretAuthentification = AN.SecretAuthentification;
}

TypeTelephoneChiffre TelephoneEnClair(const TypeTelephone& ATelephone, TXiUtilisateur* U)
{
  // The reference is held in a local because only a bare pointer is passed on: the cipher must
  // stay alive until the telephone is built.
  TRef<IChiffreur> c = U->GetChiffreur(SD_Normale);
  return TypeTelephoneChiffre::CreateDepuisTypeTelephone(ATelephone, c.get());
}

// The same from texts in clear, enciphered with the table's cipher for normal data.
template <class N>
void LireSuiteClair(const N& AN, TypeUtilisateur& A, TXiUtilisateur* U, TRef<IResultat>& e)
{
  // Unlike in LireSuiteNet, the row has plain text here and each value is enciphered before it
  // enters the record.
  A.Adresse1 = U->ChiffrerChaine(AN.Adresse1, SD_Normale);
  A.Adresse2 = U->ChiffrerChaine(AN.Adresse2, SD_Normale);
  A.Adresse3 = U->ChiffrerChaine(AN.Adresse3, SD_Normale);
  A.Adresse4 = U->ChiffrerChaine(AN.Adresse4, SD_Normale);
  A.CodePostal = U->ChiffrerChaine(AN.CodePostal, SD_Normale);
  A.NumeroVille = NumeroDepuisIdent(U->Villes(), AN.NumeroVille, false, U, e, false, 0);
  A.NumeroRegion = NumeroDepuisIdent(U->Regions(), AN.NumeroRegion, false, U, e, false, 0);
  A.NumeroPays = NumeroDepuisIdent(U->Pays(), AN.NumeroPays, false, U, e, false, 0);
  A.Email = U->ChiffrerChaine(AN.Email, SD_Normale);
  A.TelephoneFixe = TelephoneEnClair(AN.TelephoneFixe, U);
  A.TelephonePortable = TelephoneEnClair(AN.TelephonePortable, U);
  A.AutorisationAccesConsoleHebergement = AN.AutorisationAccesConsoleHebergement;
  // The one secret among texts in clear: the row already has it enciphered in today's type, so
  // enciphering it again would make it unusable.
  A.MotDePasseTelechargementCertificat = AN.MotDePasseTelechargementCertificat;
  A.DateGenerationMotDePasseTelechargementCertificat = AN.DateGenerationMotDePasseTelechargementCertificat;
}

// Layouts from 4.0.1 to 4.0.3: the names, the genre and the converted secret.
template <class N>
void LireDebutV2(const N& AN, TypeUtilisateur& A, bool AMasquer, bool ATemporaire)
{
  // The genre is examined first, so a refused user is abandoned before its secret is converted and
  // before its identifiers are handed to the action.
  A.FonctionsUtilisateur = FonctionsDepuisAncienGenre(AN.GenreUtilisateur, AN.AdminPotentiel);
  A.Civilite = AN.Civilite;
  A.Nom = AN.Nom;
  A.Prenom = AN.Prenom;
  // Login and password go from their V2 form to today's before Convertir builds the secret. The
  // two flags come from the caller because some layouts store them and others need a fixed value.
  A.SecretAuthentification.Convertir(TypeLoginChiffre::DepuisV2(AN.LoginUtilisateur), TypeMotDePasseChiffre::DepuisV2(AN.MotDePasse),
                                     AMasquer, ATemporaire, MaintenantDateTime(), AN.Ident);
}

template <class N>
void SecretDepuisHexa(const N& AN, TypeUtilisateur& A)
{
  // Same steps as in LireDebutV2, but from V1 buffers written as hexadecimal text. The flags are
  // fixed: masked, not temporary.
  A.SecretAuthentification.Convertir(TypeLoginChiffre::DepuisV1(TamponDepuisHexa<TypeLoginChiffreV1>(AN.LoginUtilisateurHexa)),
                                     TypeMotDePasseChiffre::DepuisV1(TamponDepuisHexa<TypeMotDePasseChiffreV1>(AN.MotDePasseHexa)),
                                     true, false, MaintenantDateTime(), AN.Ident);
}

TypeTelephoneChiffre TelephoneDepuisNumero(const std::string& ANumero, TXiUtilisateur* U)
{
  // These layouts have a single text per telephone, so it is passed whole as the number.
  return TelephoneEnClair(TypeTelephone::Create("", ANumero), U);
}
}  // namespace

template <class TNet>
TRef<IResultat> TNetUtilisateurAncien<TNet>::LireArticleNet(const TNet& ANet, TypeUtilisateur& AArticle, std::int32_t)
{
  // Stays null when nothing is reported, which is how a clean read is returned.
  TRef<IResultat> e;
  try
  {
    AArticle.Ident = ANet.Ident;
    // Not taken from the row; set before Lire so that it holds for each old layout.
    AArticle.Synchronise = true;
    Lire(ANet, AArticle, e);
  }
  catch (const EArticleAIgnorer& x)
  {
    // Only this exception is turned into a result; others go on to the caller. The article may be
    // half filled by then and must not be kept.
    return NouveauRef<TErreurAbandonLectureArticle>(x.Message());
  }
  return e;
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_10>::Lire(const TypeNetUtilisateurAvant_8_0_10& N, TypeUtilisateur& A,
                                                                 TRef<IResultat>& e)
{
  IChiffreurBase* c = this->InfosArticle().ChiffreurBase.get();
  LireDebutNet(N, A);
  A.CaracteristiquesUtilisateur = N.CaracteristiquesUtilisateur;
  // The arguments of Deserialiser differ between layouts because the stored type does: here and
  // before 8.0.2 the kind of data is given, before 8.0.5 and 8.0.4 it is not. The bodies look
  // alike but cannot simply be swapped.
  A.GestionDoubleAuthentification = N.GestionDoubleAuthentification.Deserialiser(c, SD_Normale);
  LireSuiteNet(N, A, FUtilisateurs, c, e);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_5>::Lire(const TypeNetUtilisateurAvant_8_0_5& N, TypeUtilisateur& A,
                                                                TRef<IResultat>& e)
{
  IChiffreurBase* c = this->InfosArticle().ChiffreurBase.get();
  LireDebutNet(N, A);
  A.CaracteristiquesUtilisateur = N.CaracteristiquesUtilisateur;
  // The cipher alone is passed for this stored type.
  A.GestionDoubleAuthentification = N.GestionDoubleAuthentification.Deserialiser(c);
  LireSuiteNet(N, A, FUtilisateurs, c, e);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_4>::Lire(const TypeNetUtilisateurAvant_8_0_4& N, TypeUtilisateur& A,
                                                                TRef<IResultat>& e)
{
  IChiffreurBase* c = this->InfosArticle().ChiffreurBase.get();
  LireDebutNet(N, A);
  A.CaracteristiquesUtilisateur = N.CaracteristiquesUtilisateur;
  A.GestionDoubleAuthentification = N.GestionDoubleAuthentification.Deserialiser(c);
  LireSuiteNet(N, A, FUtilisateurs, c, e);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_2>::Lire(const TypeNetUtilisateurAvant_8_0_2& N, TypeUtilisateur& A,
                                                                TRef<IResultat>& e)
{
  IChiffreurBase* c = this->InfosArticle().ChiffreurBase.get();
  LireDebutNet(N, A);
  // No characteristics are read from this layout, so the record keeps those it came in with.
  A.GestionDoubleAuthentification = N.GestionDoubleAuthentification.Deserialiser(c, SD_Normale);
  LireSuiteNet(N, A, FUtilisateurs, c, e);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_0>::Lire(const TypeNetUtilisateurAvant_8_0_0& N, TypeUtilisateur& A,
                                                                TRef<IResultat>& e)
{
  IChiffreurBase* c = this->InfosArticle().ChiffreurBase.get();
  // Must run before the login test below: it loads the login, and it assigns the whole set of
  // functions, which would wipe out a function added earlier.
  LireDebutNet(N, A);
  LireSuiteNet(N, A, FUtilisateurs, c, e);
  // The supervisor of those versions: the exact login only.
  if (A.SecretAuthentification.Login.Valeur() == "SPR") A.FonctionsUtilisateur.Inclure(FU_SPRHistorique);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_7_0_1>::Lire(const TypeNetUtilisateurAvant_7_0_1& N, TypeUtilisateur& A,
                                                                TRef<IResultat>& e)
{
  // From this layout back, the row has a genre and a flag instead of a set of functions, so
  // FU_SPRHistorique comes from the genre and not from the login.
  A.FonctionsUtilisateur = FonctionsDepuisAncienGenre(N.GenreUtilisateur, N.AdminPotentiel);
  A.Civilite = N.Civilite;
  A.Nom = N.Nom;
  A.Prenom = N.Prenom;
  // The secret is already in today's form here although the address, e-mail and telephones are
  // still in clear.
  A.SecretAuthentification = N.SecretAuthentification;
  LireSuiteClair(N, A, FUtilisateurs, e);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_6_0_1>::Lire(const TypeNetUtilisateurAvant_6_0_1& N, TypeUtilisateur& A,
                                                                TRef<IResultat>& e)
{
  A.FonctionsUtilisateur = FonctionsDepuisAncienGenre(N.GenreUtilisateur, N.AdminPotentiel);
  A.Civilite = N.Civilite;
  A.Nom = N.Nom;
  A.Prenom = N.Prenom;
  // Login and password need no step from V1 or V2, but the secret still has to be assembled from
  // separate fields, with both flags taken from the row.
  A.SecretAuthentification.Convertir(N.LoginUtilisateur, N.MotDePasse, N.MasquerMdP, N.MDPTemporaire, MaintenantDateTime(), N.Ident);
  LireSuiteClair(N, A, FUtilisateurs, e);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_6_0_0>::Lire(const TypeNetUtilisateurAvant_6_0_0& N, TypeUtilisateur& A,
                                                                TRef<IResultat>&)
{
  // No postal address or town, region or country is read from here back, so LireSuiteClair does
  // not fit, and with no reference to resolve the result parameter goes unused.
  LireDebutV2(N, A, N.MasquerMdP, N.MDPTemporaire);
  A.Email = FUtilisateurs->ChiffrerChaine(N.Email, SD_Normale);
  A.TelephoneFixe = TelephoneEnClair(N.TelephoneFixe, FUtilisateurs);
  A.TelephonePortable = TelephoneEnClair(N.TelephonePortable, FUtilisateurs);
  A.AutorisationAccesConsoleHebergement = N.AutorisationAccesConsoleHebergement;
  // In V2 form in this layout, so it is converted like the login password, whereas later layouts
  // copy it.
  A.MotDePasseTelechargementCertificat = TypeMotDePasseChiffre::DepuisV2(N.MotDePasseTelechargementCertificat);
  A.DateGenerationMotDePasseTelechargementCertificat = N.DateGenerationMotDePasseTelechargementCertificat;
  // The action is optional: without one, the two identifiers are not carried over. It comes last,
  // after the conversions, so a row refused for its genre never arms it.
  if (FActionIdSources) FActionIdSources->SetIdentifiants(N.IdentifiantLDAP, N.IdentifiantCAS);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_4_0_3>::Lire(const TypeNetUtilisateurAvant_4_0_3& N, TypeUtilisateur& A,
                                                                TRef<IResultat>&)
{
  // The masking flag comes from the row, while the temporary flag is fixed to false.
  LireDebutV2(N, A, N.MasquerMdP, false);
  A.Email = FUtilisateurs->ChiffrerChaine(N.Email, SD_Normale);
  A.TelephoneFixe = TelephoneEnClair(N.TelephoneFixe, FUtilisateurs);
  A.TelephonePortable = TelephoneEnClair(N.TelephonePortable, FUtilisateurs);
  if (FActionIdSources) FActionIdSources->SetIdentifiants(N.IdentifiantLDAP, N.IdentifiantCAS);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_4_0_2>::Lire(const TypeNetUtilisateurAvant_4_0_2& N, TypeUtilisateur& A,
                                                                TRef<IResultat>&)
{
  LireDebutV2(N, A, N.MasquerMdP, false);
  A.Email = FUtilisateurs->ChiffrerChaine(N.Email, SD_Normale);
  // The telephones are plain number texts from this layout back, hence the other helper.
  A.TelephoneFixe = TelephoneDepuisNumero(N.NumTelephoneFixe, FUtilisateurs);
  A.TelephonePortable = TelephoneDepuisNumero(N.NumTelephonePortable, FUtilisateurs);
  if (FActionIdSources) FActionIdSources->SetIdentifiants(N.IdentifiantLDAP, N.IdentifiantCAS);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_4_0_1>::Lire(const TypeNetUtilisateurAvant_4_0_1& N, TypeUtilisateur& A,
                                                                TRef<IResultat>&)
{
  // Neither flag is taken from the row: the password is treated as masked and not temporary.
  LireDebutV2(N, A, true, false);
  A.Email = FUtilisateurs->ChiffrerChaine(N.Email, SD_Normale);
  A.TelephoneFixe = TelephoneDepuisNumero(N.NumTelephoneFixe, FUtilisateurs);
  A.TelephonePortable = TelephoneDepuisNumero(N.NumTelephonePortable, FUtilisateurs);
  if (FActionIdSources) FActionIdSources->SetIdentifiants(N.IdentifiantLDAP, N.IdentifiantCAS);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_3_0_3>::Lire(const TypeNetUtilisateurAvant_3_0_3& N, TypeUtilisateur& A,
                                                                TRef<IResultat>&)
{
  // The genre is a bare number here, so it goes through GenreDepuisCardinal before it is used as
  // an enumerator.
  A.FonctionsUtilisateur = FonctionsDepuisAncienGenre(GenreDepuisCardinal(N.GenreUtilisateur), N.AdminPotentiel);
  A.Civilite = N.Civilite;
  A.Nom = N.Nom;
  A.Prenom = N.Prenom;
  SecretDepuisHexa(N, A);
  A.Email = FUtilisateurs->ChiffrerChaine(N.Email, SD_Normale);
  A.TelephoneFixe = TelephoneDepuisNumero(N.NumTelephoneFixe, FUtilisateurs);
  A.TelephonePortable = TelephoneDepuisNumero(N.NumTelephonePortable, FUtilisateurs);
  if (FActionIdSources) FActionIdSources->SetIdentifiants(N.IdentifiantLDAP, N.IdentifiantCAS);
}

namespace
{
// Shared by the two oldest layouts, from which only the name, genre, secret, e-mail and LDAP
// identifier are taken. Title, first name and telephones stay as the record had them.
template <class N>
void LireTresAncien(const N& AN, TypeUtilisateur& A, TXiUtilisateur* U, TActionPLACreationIdSourceIdentifiantAvant6_0_0* AAction)
{
  A.FonctionsUtilisateur = FonctionsDepuisAncienGenre(GenreDepuisCardinal(AN.GenreUtilisateur), AN.AdminPotentiel);
  A.Nom = AN.NomUtilisateur;
  SecretDepuisHexa(AN, A);
  A.Email = U->ChiffrerChaine(AN.Email, SD_Normale);
  // There is only an LDAP identifier; the CAS one is passed empty, and Executer creates no row for
  // an empty identifier.
  if (AAction) AAction->SetIdentifiants(AN.IdentifiantLDAP, std::string());
}
}  // namespace

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_3_0_2>::Lire(const TypeNetUtilisateurAvant_3_0_2& N, TypeUtilisateur& A,
                                                                TRef<IResultat>&)
{
  LireTresAncien(N, A, FUtilisateurs, FActionIdSources);
}

template <>
void TNetUtilisateurAncien<TypeNetUtilisateurAvant_3_0_1>::Lire(const TypeNetUtilisateurAvant_3_0_1& N, TypeUtilisateur& A,
                                                                TRef<IResultat>&)
{
  LireTresAncien(N, A, FUtilisateurs, FActionIdSources);
}

// The template's members are defined in this source file, so each layout has to be instantiated
// here or other files fail to link. A new layout needs its Lire specialisation above this list and
// its line in it.
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_10>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_5>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_4>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_2>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_8_0_0>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_7_0_1>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_6_0_1>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_6_0_0>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_4_0_3>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_4_0_2>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_4_0_1>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_3_0_3>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_3_0_2>;
template class TNetUtilisateurAncien<TypeNetUtilisateurAvant_3_0_1>;

// ---------------------------------------------------------------------------

TActionPLACreationIdSourceIdentifiantAvant6_0_0::TActionPLACreationIdSourceIdentifiantAvant6_0_0(TBaseXiUTI* ABase)
    : TActionPostLectureArticle(ABase), FBase(ABase)
{
}

void TActionPLACreationIdSourceIdentifiantAvant6_0_0::Init()
{
  // The base part is reset first, then the identifiers, so that those of one user cannot be
  // attached to the next.
  TActionPostLectureArticle::Init();
  FIdLdap.clear();
  FIdCas.clear();
}

void TActionPLACreationIdSourceIdentifiantAvant6_0_0::SetIdentifiants(const std::string& AIdLdap, const std::string& AIdCas)
{
  FIdLdap = AIdLdap;
  FIdCas = AIdCas;
  // Arms the action even when both identifiers are empty; Executer then has nothing to create.
  Activer();
}

// Runs with the number of the user's article, which Lire does not have: that is why the
// identifiers wait in the two fields until now.
TRef<IResultat> TActionPLACreationIdSourceIdentifiantAvant6_0_0::Executer(std::uint32_t ANumeroArticle)
{
  TXiIdSourceIdentifiant* table = FBase->IdSourcesIdentifiants();
  auto ajouter = [&](TypeSrcIdentifiant ASource, const std::string& AIdentifiant) {
    TypeIdSourceIdentifiant l;
    // The table's defaults go in first, then the three known fields; the other way round the
    // defaults could overwrite them.
    table->Defaut(l);
    l.NumeroUtilisateur = ANumeroArticle;
    l.SourceIdentifiant = ASource;
    l.Identifiant = TypeLoginChiffre::Create(AIdentifiant);
    table->CreerArticle(l);
  };
  // CAS first.
  if (!FIdCas.empty()) ajouter(SI_Cas, FIdCas);
  // Each identifier is tested on its own: a user with both gets two rows, one with only LDAP gets
  // one, one with neither gets none.
  if (!FIdLdap.empty()) ajouter(SI_LDap, FIdLdap);
  return {};
}

TConvertisseurUtilisateurAvant8_0_9_0::TConvertisseurUtilisateurAvant8_0_9_0(TBaseXiUTI* ABase, bool ASupprimerSPRHistorique)
    : TObjetInterfacable(true), FBase(ABase), FSupprimerSPRHistorique(ASupprimerSPRHistorique)
{
}

// Searches the users table, so the users must have been loaded and converted first: the functions
// it looks for are set while rows are read.
TRef<IResultat> TConvertisseurUtilisateurAvant8_0_9_0::Convertir()
{
  TXiUtilisateur* utilisateurs = FBase->Utilisateurs();
  // The service is asked for only when there is a user to remove: an old file with
  // none stays readable where the base publishes no service.
  // The main server's refusal comes later, journalled.
  TRef<IServiceUtilisateur> service;
  // The service is captured by reference, so a second removal uses the one obtained by the first.
  auto supprimer = [&](std::uint32_t ANumero) {
    if (!service) service = FBase->ServiceDistant<IServiceUtilisateur>();
    // Does not wait for the answer: Convertir returns while the removal may still be under way,
    // and a failure ends up in the journal, not in the returned result.
    AppelSansAttente(service, &IServiceUtilisateur::Supprimer, ANumero).Puis([](auto& R) {
      JournaliserEchecAppel(R.Erreur(), "Suppression d'un utilisateur d'une ancienne version");
    });
  };
  // A number of 0 means that nobody has the function. At most one user per function is removed in
  // a run.
  if (const std::uint32_t n = utilisateurs->PremierUtilisateurAvecFonction(FU_Supprime)) supprimer(n);
  // Removal of the historical account depends on the choice made at construction, whereas that of
  // the user marked as deleted does not.
  if (FSupprimerSPRHistorique)
    if (const std::uint32_t n = utilisateurs->PremierUtilisateurAvecFonction(FU_SPRHistorique)) supprimer(n);
  return {};
}
