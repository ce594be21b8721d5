/*
 * Builds the stored form of a password: a digest computed with a derived value, a status that
 * tells how to read it, and a modification date. Convertir resets the secret, derives Alea_, then
 * computes the digest and keeps either a mask or the initial password beside it; the query methods
 * rely on the status it chose. Other functions carry the two-factor settings between their memory
 * and network forms, turn their modes into bits and back, and fill in what identifies a connection
 * source. The last one uses Convertir to reduce a service's password to its digest.
 */
#include "relay/security/SecretAuthentification.h"

#include <cstdio>

#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "framework/transport/Hachage.h"

KV_CLASSE_IMPL(TConvertisseurSecretServiceNTClient)

namespace
{
// Case and accents do not count under these options: "Été" and "ete" compare as equal.
const TCompareOptions cSansCasseNiAccents{coIgnoreCase, coIgnoreNonSpace};

TDateTime MaintenantDuSecret() { return MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false); }
}  // namespace

void TypeSecretAuthentification::Initialiser()
{
  *this = TypeSecretAuthentification();
  EmpreinteNumerique_ = TypeMotDePasseChiffre::Create("");
  Alea_ = TypeMotDePasseChiffre::Create("");
  MotDePasseInitial_ = TypeMotDePasseChiffre::Create("");
  Login = TypeLoginChiffre::Create("");
  StatutMDP_ = SMDP_Initial;
  // The date is the moment of the call, so each secret that Convertir builds counts as modified
  // now.
  DateModif_ = MaintenantDuSecret();
}

// A secret ends in one of two states: masked, with only the digest left to check against, or
// initial, with the password itself kept in its encrypted type. The previous content is lost in
// both cases.
void TypeSecretAuthentification::Convertir(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasseChiffre,
                                           bool AMasquerMDP, bool, TDateTime, std::uint32_t AIdentPourAlea)
{
  Initialiser();
  Login = ALogin;
  const std::string clair = AMotDePasseChiffre.Valeur();
  char tampon[24];
  // At most ten digits, the dash and the final zero: 12 characters, well within the buffer.
  std::snprintf(tampon, sizeof tampon, "%u-", AIdentPourAlea);
  // The MD5 of the number, a dash and the password, in hexadecimal: number 42 and password "abc"
  // hash "42-abc". Nothing random goes in, so the same pair gives the same Alea_ each time, while
  // another number gives another one.
  Alea_ = TypeMotDePasseChiffre::Create(EmpreinteMd5EnHexa(EmpreinteMd5DeChaine(std::string(tampon) + clair)));
  const bool avecOptions = !AMotDePasseChiffre.FModeComparaison.EstVide();
  // An empty password is never masked, even on request: it takes the other branch and stays
  // SMDP_Initial, which lets EstUnMotDePasseNonVide recognise it.
  if (AMasquerMDP && !clair.empty())
  {
    // The status records whether the digest was taken from a normalised password. The mask below
    // replaces the password along with its comparison mode, so nothing else would tell it later.
    StatutMDP_ = avecOptions ? SMDP_PersonnaliseProjete : SMDP_Personnalise;
    EmpreinteNumerique_ = CalculerEmpreinteMotDePasse(AMotDePasseChiffre, Alea_, StatutMDP_ == SMDP_PersonnaliseProjete);
    MotDePasseInitial_ = TypeMotDePasseChiffre::Create(cMotDePasseMasque);
  }
  else
  {
    MotDePasseInitial_ = AMotDePasseChiffre;
    StatutMDP_ = SMDP_Initial;
    EmpreinteNumerique_ = CalculerEmpreinteMotDePasse(AMotDePasseChiffre, Alea_, avecOptions);
  }
}

// SMDP_ForcerModif counts as personalised too, although Convertir never gives that status.
bool TypeSecretAuthentification::EstUnMotDePassePersonnalise() const
{
  return StatutMDP_ == SMDP_Personnalise || StatutMDP_ == SMDP_ForcerModif || StatutMDP_ == SMDP_PersonnaliseProjete;
}

bool TypeSecretAuthentification::EstUnMotDePasseNonVide() const
{
  // A personalised status is enough: Convertir gives it only to a non-empty password, and what is
  // left in MotDePasseInitial_ is then just the mask. Only an initial password is looked at
  // itself.
  if (EstUnMotDePassePersonnalise()) return true;
  return StatutMDP_ == SMDP_Initial && !MotDePasseInitial_.Valeur().empty();
}

// An initial password still carries its own mode. A projected one has lost it and gets the fixed
// pair without case or accents; the other statuses compare exactly.
TCompareOptions TypeSecretAuthentification::GetModeComparaisonMotDePasse() const
{
  if (StatutMDP_ == SMDP_Initial) return MotDePasseInitial_.FModeComparaison;
  if (StatutMDP_ == SMDP_PersonnaliseProjete) return cSansCasseNiAccents;
  return {};
}

TypeMotDePasseChiffre TypeSecretAuthentification::CalculerEmpreinteMotDePasse(const TypeMotDePasseChiffre& AMotDePasse,
                                                                              const TypeMotDePasseChiffre& AAlea, bool ANormaliser)
{
  return CalculerEmpreinteMotDePasseLogin(AMotDePasse, AAlea, ANormaliser);
}

TypeGestionDoubleAuthentification TypeNetGestionDoubleAuthentification::Deserialiser(IChiffreurBase* AChiffreurBase,
                                                                                     TypeSensibiliteDonnees ASensibiliteAvant) const
{
  TypeGestionDoubleAuthentification r;
  r.Mode = Mode;
  r.DateModif_ = DateModif;
  r.Temporaire_ = Temporaire;
  // Only this value and the PIN digest travel as sensitive strings and need the cipher and the
  // sensitivity; the other fields are plain copies.
  r.Alea_ = Alea.EnChaineChiffreeSensible(AChiffreurBase, ASensibiliteAvant);
  r.EmpreinteCodePIN = EmpreinteCodePIN.EnChaineChiffreeSensible(AChiffreurBase, ASensibiliteAvant);
  return r;
}

TypeNetGestionDoubleAuthentification TypeNetGestionDoubleAuthentification::Depuis(const TypeGestionDoubleAuthentification& AValeur,
                                                                                  IChiffreurBase*)
{
  TypeNetGestionDoubleAuthentification r;
  r.Mode = AValeur.Mode;
  r.DateModif = AValeur.DateModif_;
  r.Temporaire = AValeur.Temporaire_;
  r.Alea = TypeNetChaineChiffreeSensible::DepuisChaineChiffree(AValeur.Alea_);
  r.EmpreinteCodePIN = TypeNetChaineChiffreeSensible::DepuisChaineChiffree(AValeur.EmpreinteCodePIN);
  return r;
}

// Goes through the full network form so that the conversion is written once. Temporaire is not
// filled here and keeps the default of that form, and the sensitivity is fixed at SD_Normale.
TypeGestionDoubleAuthentification TypeNetGestionDoubleAuthentificationAvantPINTemporaire::Deserialiser(
    IChiffreurBase* AChiffreurBase) const
{
  TypeNetGestionDoubleAuthentification n;
  n.Mode = Mode;
  n.Alea = Alea;
  n.EmpreinteCodePIN = EmpreinteCodePIN;
  n.DateModif = DateModif;
  return n.Deserialiser(AChiffreurBase, SD_Normale);
}

// The mode of ordinal i becomes bit i: ordinals 0 and 1 together give 1 + 2 = 3. A mode declared
// after MGDA_SaisieCodePIN would be left out until the bound of both loops is raised.
std::uint32_t TMethodesModesGestionDoubleAuthentification::EnsembleEnCardinal(TypeModesGestionDoubleAuthentification AVal)
{
  std::uint32_t r = 0;
  for (std::uint32_t i = 0; i <= MGDA_SaisieCodePIN; ++i)
    if (AVal.Contient(static_cast<TypeModeGestionDoubleAuthentification>(i))) r |= 1u << i;
  return r;
}

// The inverse of EnsembleEnCardinal. Bits above MGDA_SaisieCodePIN are dropped without error, so
// an unknown mode does not survive a round trip.
TypeModesGestionDoubleAuthentification TMethodesModesGestionDoubleAuthentification::CardinalEnEnsemble(std::uint32_t AVal)
{
  TypeModesGestionDoubleAuthentification r;
  for (std::uint32_t i = 0; i <= MGDA_SaisieCodePIN; ++i)
    if (AVal & (1u << i)) r.Inclure(static_cast<TypeModeGestionDoubleAuthentification>(i));
  return r;
}

bool TypeInfosSecurisationCompte::ActionAFaire(TypeActionIHMSecurisationCompte AAction) const
{
  // The range is tested before the set is asked. As an unsigned number a negative value becomes
  // very large, so the single comparison refuses it as well as 8 and above.
  return static_cast<std::uint32_t>(AAction) <= 7 && FActions.Contient(AAction);
}

// Replaces only the three values describing the source; the actions to be done stay as they were.
void TypeInfosSecurisationCompte::AffecterValeursSystemes(TypeGenreSourceConnexion AGenre,
                                                          const TypeMotDePasseChiffre& AIdentifiantSysteme,
                                                          const TypeMotDePasseChiffre& ALibelleSysteme)
{
  FGenreSourceConnexion = AGenre;
  FIdentifiantSysteme = AIdentifiantSysteme;
  FLibelleSysteme = ALibelleSysteme;
}

TypeIdentifiantsSourceConnexion TypeIdentifiantsSourceConnexion::Create(TypeGenreSourceConnexion AGenre,
                                                                        const TypeMotDePasseChiffre& AIdentifiantSysteme,
                                                                        std::vector<TypeMotDePasseChiffre> AAnciensIdentifiantsSysteme,
                                                                        const TypeMotDePasseChiffre& ALibelleSysteme)
{
  TypeIdentifiantsSourceConnexion r;
  r.FGenreSourceConnexion = AGenre;
  r.FIdentifiantSysteme = AIdentifiantSysteme;
  r.FAnciensIdentifiantsSysteme = std::move(AAnciensIdentifiantsSysteme);
  r.FLibelleSysteme = ALibelleSysteme;
  // A new source starts without a reconnection token, in the same state as one whose token has
  // been removed.
  r.SupprimerJetonReconnexionDoubleAuth();
  return r;
}

void TypeIdentifiantsSourceConnexion::SupprimerJetonReconnexionDoubleAuth()
{
  FJetonReconnexionDoubleAuth = TypeMotDePasseChiffre::Create("");
}

std::string TConvertisseurSecretServiceNTClient::MotDePasseDuSecret(const std::string& ALogin, const std::string& AMotDePasse,
                                                                    TDateTime ADateModif)
{
  TypeSecretAuthentification secret;
  // Masking is requested and the number is 0, so Alea_ comes from "0-" followed by the password.
  // The login is stored in the secret but does not enter the digest, and the secret itself is
  // discarded on return.
  secret.Convertir(TypeLoginChiffre::Create(ALogin), TypeMotDePasseChiffre::Create(AMotDePasse), true, false, ADateModif, 0);
  // What the secret holds for transmission: the digest, never the password itself.
  return secret.GetEmpreinteNumerique().Valeur();
}
